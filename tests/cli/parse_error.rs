fn ok() {}

struct 5;
