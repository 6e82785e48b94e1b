fn f() {}
// bad: ÿ
