#include "dispatch/entry_module.hpp"

#include "rewrite/emit.hpp"
#include "rewrite/params.hpp"
#include "rewrite/path_eq.hpp"
#include "syntax/generics_split.hpp"
#include "syntax/identifier.hpp"
#include "syntax/print.hpp"
#include "syntax/template.hpp"

namespace tfwrap {

namespace {

/// Which attributes of an item its counterpart in the entry-point module
/// repeats: the `#[cfg]`s (inner ones too), with the docs or without.
enum class Kept : unsigned char { Cfgs, DocsAndCfgs };

/// Those of `attrs`, printed as outer attributes.
void print_kept(TokenBuilder& out, const Attributes& attrs, Kept kept) {
  for (const Attribute& attr : attrs) {
    const bool cfg = attr.form == AttrForm::List && is_path_eq(attr.path, "cfg");
    const bool doc = kept == Kept::DocsAndCfgs && attr.form == AttrForm::NameValue &&
                     is_path_eq(attr.path, "doc");
    if (cfg || doc) print_as_outer(out, attr);
  }
}

/// Per copy k, at 3k its module's name, an identifier at the call site, at
/// 3k + 1 its bit in the state word (`1 << k`), and at 3k + 2 the name of
/// its test wrappers: its features (`avx2_fma`), or where they make no
/// identifier (`5x`), the copy's whole name.
TokenStream copy_tokens(ExpandContext& cx, const std::vector<CopyPlan>& plans,
                        std::string_view module) {
  TokenBuilder out = cx.builder();
  for (std::size_t k = 0; k < plans.size(); ++k) {
    const std::string_view name = plans[k].name;
    std::string_view suffix = name.substr(module.size() + 1);
    if (!is_valid_identifier(suffix, IdentForm::Plain)) suffix = name;
    out.ident(name);
    out.literal(number_text(cx.arena, std::uint64_t{1} << k), out.call_site());
    out.ident(suffix);
  }
  return std::move(out).finish();
}

/// What every part of the output needs: the builder's texts, the copies and
/// the module, and what each copy is called where the output names it.
struct Writer {
  Writer(ExpandContext& cx, TokenBuilder& out, const EntryModule& in)
      : cx(cx),
        out(out),
        in(in),
        copies(copy_tokens(cx, in.plans, in.module.name.text)),
        copy(copies.flat()),
        features(features_of(in.plans)) {}

  ExpandContext& cx;
  TokenBuilder& out;
  const EntryModule& in;
  const TokenStream copies;
  const std::span<const Token> copy;
  /// The distinct features of the copies, in argument order.
  const CopyFeatures features;

  [[nodiscard]] const Token& copy_name(std::size_t k) const { return copy[3 * k]; }
  [[nodiscard]] const Token& copy_bit(std::size_t k) const { return copy[3 * k + 1]; }
  [[nodiscard]] const Token& copy_suffix(std::size_t k) const { return copy[3 * k + 2]; }

  /// The module's template: a group one piece opens stays open for what
  /// is written before a later piece closes it.
  TemplateWriter t{out};

  [[nodiscard]] std::size_t feature_index(std::string_view feature) const;
  /// `#[cfg($predicate)]` for copy `k` when it is conditional, `cfg` at its
  /// string.
  void copy_cfg(std::size_t k);
};

std::size_t Writer::feature_index(std::string_view feature) const {
  for (std::size_t i = 0; i < features.size(); ++i) {
    if (features[i] == feature) return i;
  }
  return 0;
}

void Writer::copy_cfg(std::size_t k) {
  const CopyPlan& plan = in.plans[k];
  const TokenStream* predicate = plan.arg->condition();
  if (!predicate) return;
  t("#[");
  out.ident("cfg", plan.arg->lit().span);
  t("($0)]", {*predicate});
}

// ---------------------------------------------------------------- entry points

/// `$docs $cfgs #[inline] $vis [unsafe] fn $name $generics ( $params ) $ret
/// $where { let $level = copies::__level(); [#[cfg]] if $level & $bit != 0 {
/// return super::$copy::$name(..); } ... if copies::__first($level) { return
/// self::$name(..); } $last }`, copies tried best first, each call inside
/// `unsafe { }` for an `unsafe fn`; `$last` calls the fallback or reports
/// that no copy runs. The bits are the copies detected (features the build
/// enables count as detected) under the limit: a copy the build enables is
/// still not called before a better one the CPU runs, nor above the limit.
void emit_entry_point(Writer& w, const EntryPoint& point, const Token& level) {
  TokenBuilder& out = w.out;
  const FnItem& fn = *point.fn;
  const Signature& sig = fn.sig;
  auto names = param_names(w.cx.arena, sig.params, Receivers::Rejected);
  if (!names) return;  // the choice of entry points leaves out what this refuses
  print_kept(out, fn.attrs, Kept::DocsAndCfgs);
  emit_inline(out);
  print(out, fn.vis);
  if (sig.unsafe_kw) out.token(*sig.unsafe_kw);
  out.token(sig.fn_kw).token(sig.name);
  print_declaration_form(out, sig.generics);
  out.group_like(sig.parens, [&] {
    emit_comma_separated(out, sig.params.size(), [&](std::size_t i) {
      print_outer_param(out, sig.params[i], (*names)[i]);
    });
  });
  if (sig.output) print(out, *sig.output);
  print_where(out, sig.generics);
  // What every branch calls after its path: `$name $turbofish ( $args )`.
  TokenBuilder call = out.fresh();
  call.token(sig.name);
  print_turbofish(call, sig.generics);
  TemplateWriter args(call);
  args("(");
  emit_comma_separated(call, names->size(), [&](std::size_t i) { call.token((*names)[i]); });
  args(")");
  const TokenStream tail = std::move(call).finish();
  const bool unsafe = sig.unsafe_kw.has_value();
  TemplateWriter& t = w.t;
  t("{ let $0 = copies::__level();", {level});
  for (std::size_t k = w.in.plans.size(); k-- > 0;) {
    if (!point.version_in[k]) continue;
    w.copy_cfg(k);
    t(unsafe ? "if $0 & $1 != 0 { return unsafe { super::$2::$3 }; }"
             : "if $0 & $1 != 0 { return super::$2::$3; }",
      {level, w.copy_bit(k), w.copy_name(k), tail});
  }
  t(unsafe ? "if copies::__first($0) { return unsafe { self::$1 }; }"
           : "if copies::__first($0) { return self::$1; }",
    {level, tail});
  if (w.in.args.fallback) {
    t(unsafe ? "return unsafe {" : "return");
    print(out, *w.in.args.fallback);
    t(unsafe ? "::$0 }; }" : "::$0; }", {tail});
  } else {
    t("copies::__none($0) }",
      {Hole::joined({w.in.module.name.text, "::", sig.name.text}, sig.name.span)});
  }
}

// ---------------------------------------------------------------- the table

/// `/// The copy's `name`. [#[cfg]] pub $name: [for<..>] fn($types) $ret,`
void emit_table_field(Writer& w, const EntryPoint& point) {
  TokenBuilder& out = w.out;
  const Signature& sig = point.fn->sig;
  TemplateWriter& t = w.t;
  t("#[doc = $0]",
    {Hole::joined({" The copy's `", sig.name.text, "`."}, out.call_site())});
  print_kept(out, point.fn->attrs, Kept::Cfgs);
  t("pub $0:", {sig.name});
  if (!sig.generics.params.empty()) {
    out.ident("for");
    print_declaration_form(out, sig.generics);
  }
  t("fn(");
  emit_comma_separated(out, sig.params.size(), [&](std::size_t i) {
    print(out, sig.params[i].as_typed()->ty);
  });
  t(")");
  if (sig.output) print(out, *sig.output);
  out.punct(",");
}

/// `[#[cfg]] { all[k] = Some(Level { name: "..", features: "..", fns: Fns {
/// $name: super::super::$copy::$name, .. }, index: k }); }`
void emit_table_entry(Writer& w, std::size_t k) {
  TokenBuilder& out = w.out;
  const CopyPlan& plan = w.in.plans[k];
  w.copy_cfg(k);
  TemplateWriter& t = w.t;
  t("{ all[$0] = ::core::option::Option::Some(Level { name: $1, features: $2, fns: Fns {",
    {Hole::number(k), Hole::string(plan.name, plan.arg->lit().span), plan.arg->lit()});
  for (const EntryPoint& point : w.in.points) {
    if (!point.in_table) continue;
    print_kept(out, point.fn->attrs, Kept::Cfgs);
    t("$0: super::super::$1::$0,", {point.fn->sig.name, w.copy_name(k)});
  }
  t("}, index: $0, }); }", {Hole::number(k)});
}

/// `fn __features() -> [bool; F] { let mut has = [false; F]; has[i] =
/// $detect("feature"); .. has }`, with `cfg!(target_feature = "feature")`
/// where `detect_macro` is empty.
void emit_feature_detection(Writer& w, std::string_view detect_macro) {
  TokenBuilder& out = w.out;
  const std::vector<CopyPlan>& plans = w.in.plans;
  TemplateWriter& t = w.t;
  t("fn __features() -> [bool; $0] { let mut has = [false; $0];",
    {Hole::number(w.features.size())});
  for (std::size_t i = 0; i < w.features.size(); ++i) {
    const std::string_view feature = w.features[i];
    // Detected where a copy that needs it is compiled.
    bool unconditional = false;
    const CopyPlan* first_conditional = nullptr;
    std::size_t conditional = 0;
    for (const CopyPlan& plan : plans) {
      if (!has_feature(plan.feature.copy_features(), feature)) continue;
      if (!plan.arg->condition()) {
        unconditional = true;
      } else if (conditional++ == 0) {
        first_conditional = &plan;
      }
    }
    const SpanId span = unconditional || !first_conditional
                            ? plans.front().arg->lit().span
                            : first_conditional->arg->lit().span;
    if (!unconditional) {
      t(conditional == 1 ? "#[cfg(" : "#[cfg(any(");
      bool comma = false;
      for (const CopyPlan& plan : plans) {
        if (!plan.arg->condition() || !has_feature(plan.feature.copy_features(), feature)) continue;
        if (comma) out.punct(",");
        comma = true;
        out.append(*plan.arg->condition());
      }
      t(conditional == 1 ? ")] {" : "))] {");
    }
    t("has[$0] =", {Hole::number(i)});
    if (detect_macro.empty()) {
      t("cfg!(");
      out.ident("target_feature", span).punct("=", span).string_literal(feature, span);
      t(")");
    } else {
      t(detect_macro);
      t("($0)", {Hole::string(feature, span)});
    }
    t(unconditional ? ";" : "; }");
  }
  t("has }");
}

/// The table module: the public `Level`, `Fns`, `runnable`, `best` and
/// `limit`, the cached state and what the entry points and wrappers call.
/// Written as the template it mostly is, the parts made from the input
/// between its pieces.
void emit_copies_module(Writer& w) {
  TokenBuilder& out = w.out;
  const std::vector<CopyPlan>& plans = w.in.plans;
  const std::size_t n = plans.size();
  const Token& module = w.in.module.name;
  TemplateWriter& t = w.t;
  t(R"rs(#[doc = $0] pub mod copies {
#[allow(unused_imports)] use super::*;
#[doc = " One copy of the module: its name, its feature string and its entry points."]
#[derive(Clone, Copy)]
pub struct Level {
  #[doc = " The copy's module, beside the module of its entry points."]
  pub name: &'static str,
  #[doc = " The copy's feature string, as the attribute names it."]
  pub features: &'static str,
  #[doc = " The copy's entry points that take no generic arguments, as safe function pointers."]
  pub fns: Fns,
  index: u32,
}
impl ::core::fmt::Debug for Level {
  fn fmt(&self, f: &mut ::core::fmt::Formatter<'_>) -> ::core::fmt::Result {
    f.debug_struct("Level").field("name", &self.name).field("features", &self.features).finish()
  }
}
#[doc = " The entry points of one copy that take no generic arguments, as safe function pointers."]
#[derive(Clone, Copy)]
pub struct Fns {)rs",
    {Hole::joined({" The copies of `", module.text,
                   "` that the entry points choose among, and which of them this "
                   "CPU runs (made by `#[tfwrap::dispatch]`)."},
                  out.call_site())});
  for (const EntryPoint& point : w.in.points) {
    if (point.in_table) emit_table_field(w, point);
  }
  t(R"rs(}
#[doc = " The copies this CPU runs, the best first: the last of the attribute's arguments first."]
pub fn runnable() -> impl ::core::iter::Iterator<Item = Level> {
  let detected = (__state() >> 16) & 0x7fff;
  ::core::iter::IntoIterator::into_iter(__all()).rev().flatten()
    .filter(move |level| detected & (1 << level.index) != 0)
}
#[doc = " The best copy this CPU runs: the one the entry points call, unless limited."]
pub fn best() -> ::core::option::Option<Level> { runnable().next() }
#[doc = " Makes every entry point use `to` or a weaker copy from now on, never one this CPU"]
#[doc = " lacks; a later call may raise the level again. Returns false, and changes nothing,"]
#[doc = " when this CPU does not run `to`."]
pub fn limit(to: Level) -> bool {
  let detected = (__state() >> 16) & 0x7fff;
  if detected & (1 << to.index) == 0 { return false; }
  let allowed = detected & ((2 << to.index) - 1);
  __STATE.store(__DETECTED | detected << 16 | allowed, ::core::sync::atomic::Ordering::Relaxed);
  true
}
static __STATE: ::core::sync::atomic::AtomicU32 = ::core::sync::atomic::AtomicU32::new(0);
const __DETECTED: u32 = 1 << 31;
const __NAMES: [&str; $0] = [)rs",
    {Hole::number(n)});
  for (std::size_t k = 0; k < n; ++k) {
    if (k > 0) out.punct(",");
    out.string_literal(plans[k].name, plans[k].arg->lit().span);
  }
  t(R"rs(];
#[inline] #[allow(dead_code)] pub(super) fn __level() -> u32 {
  __STATE.load(::core::sync::atomic::Ordering::Relaxed)
}
fn __state() -> u32 {
  let state = __level();
  if state & __DETECTED != 0 { state } else { __detect_once() }
}
#[cold] #[inline(never)] fn __detect_once() -> u32 {
  let detected = __detect();
  let _ = __STATE.compare_exchange(0, __DETECTED | detected << 16 | detected,
    ::core::sync::atomic::Ordering::Relaxed, ::core::sync::atomic::Ordering::Relaxed);
  __level()
}
#[cold] #[inline(never)] #[allow(dead_code)] pub(super) fn __first(level: u32) -> bool {
  if level & __DETECTED != 0 { return false; }
  __detect_once();
  true
}
fn __detect() -> u32 { let has = __features(); let mut detected = 0;)rs");
  // The copies this CPU runs.
  for (std::size_t k = 0; k < n; ++k) {
    w.copy_cfg(k);
    t("{ if");
    const CopyFeatures& filter = plans[k].feature.copy_features();
    for (std::size_t f = 0; f < filter.size(); ++f) {
      t(f > 0 ? "&& has[$0]" : "has[$0]", {Hole::number(w.feature_index(filter[f]))});
    }
    t("{ detected |= $0; } }", {w.copy_bit(k)});
  }
  // The copies this build compiled.
  t("detected } fn __compiled() -> u32 { let mut compiled = 0;");
  for (std::size_t k = 0; k < n; ++k) {
    w.copy_cfg(k);
    t("{ compiled |= $0; }", {w.copy_bit(k)});
  }
  // Each copy's features, by index into `__features()`.
  t("compiled } fn __features_of(index: u32) -> &'static [(usize, &'static str)] { match index {");
  for (std::size_t k = 0; k < n; ++k) {
    const CopyPlan& plan = plans[k];
    t("$0 => &[", {Hole::number(k)});
    const CopyFeatures& filter = plan.feature.copy_features();
    for (std::size_t f = 0; f < filter.size(); ++f) {
      t(f > 0 ? ", ($0, $1)" : "($0, $1)",
        {Hole::number(w.feature_index(filter[f])), Hole::string(filter[f], plan.arg->lit().span)});
    }
    t("],");
  }
  // The table, a copy where it is compiled.
  t(R"rs(_ => &[] } }
fn __all() -> [::core::option::Option<Level>; $0] {
  let mut all = [::core::option::Option::None; $0];)rs",
    {Hole::number(n)});
  for (std::size_t k = 0; k < n; ++k) emit_table_entry(w, k);
  t(R"rs(all }
#[cold] #[inline(never)] #[allow(dead_code)] pub(super) fn __none(function: &str) -> ! {
  ::core::panic!("{}: no copy of `{}` runs on this CPU, which lacks {}", function, $0,
    __Lacks { copies: __compiled(), named: true })
}
struct __Lacks { copies: u32, named: bool }
impl ::core::fmt::Display for __Lacks {
  fn fmt(&self, f: &mut ::core::fmt::Formatter<'_>) -> ::core::fmt::Result {
    let has = __features(); let mut first = true; for index in 0..$1 {
      let features = __features_of(index);
      if self.copies & (1 << index) == 0 || features.iter().all(|&(i, _)| has[i]) { continue; }
      if !first { f.write_str("; ")?; }
      first = false;
      let mut comma = false;
      for &(i, name) in features {
        if has[i] { continue; }
        if comma { f.write_str(", ")?; }
        f.write_str(name)?;
        comma = true;
      }
      if self.named { write!(f, " ({})", __NAMES[index as usize])?; }
    }
    Ok(())
  }
})rs",
    {Hole::string(module.text, module.span), Hole::number(n)});
  // How the CPU is asked: std's detection on the architectures that have
  // it, `cfg!` elsewhere and with `dispatch(static)`.
  if (w.in.args.static_kw) {
    emit_feature_detection(w, {});
  } else {
    t(R"(#[cfg(any(target_arch = "x86", target_arch = "x86_64"))])");
    emit_feature_detection(w, "::std::is_x86_feature_detected!");
    t(R"(#[cfg(target_arch = "aarch64")])");
    emit_feature_detection(w, "::std::arch::is_aarch64_feature_detected!");
    t(R"(#[cfg(not(any(target_arch = "x86", target_arch = "x86_64", target_arch = "aarch64")))])");
    emit_feature_detection(w, {});
  }
  if (!w.in.tests.empty()) {
    t(R"rs(
#[cfg(test)] pub(super) fn __runs(index: u32) -> bool {
  (__state() >> 16) & (1 << index) != 0
}
#[cfg(test)] #[allow(dead_code)] pub(super) fn __skipped(index: u32) {
  let lacks = __Lacks { copies: 1 << index, named: false };
  if ::std::env::var_os("TFWRAP_TEST_EVERY_COPY").map_or(false, |v| v == "1") {
    ::core::panic!("this CPU lacks {}, and TFWRAP_TEST_EVERY_COPY=1 asks for every copy", lacks);
  }
  ::std::println!("skipped: this CPU lacks {}", lacks);
}
#[cfg(test)] #[allow(dead_code)] pub(super) fn __expect_panic(
  result: ::std::thread::Result<()>, expected: ::core::option::Option<&str>) {
  let payload = match result {
    ::core::result::Result::Ok(()) => ::core::panic!("the test did not panic, as it should"),
    ::core::result::Result::Err(payload) => payload,
  };
  let expected = match expected { ::core::option::Option::Some(e) => e, _ => return };
  let message = payload.downcast_ref::<&str>().map(|s| ::std::string::String::from(*s))
    .or_else(|| payload.downcast_ref::<::std::string::String>().cloned())
    .unwrap_or_default();
  if !message.contains(expected) {
    ::core::panic!("the test panicked with {:?}, which does not hold the expected {:?}",
      message, expected);
  }
}
)rs");
  }
  t("}");
}

// ---------------------------------------------------------------- test wrappers

/// The body of a test's wrapper: `$0` leads from the wrapper to the
/// entry-point module (`super::` per module), `$1` is the copy's index, `$2`
/// the copy and `$3` the way from it to the test (`::tests::t`); `$4` is the
/// message a `should_panic` test expects.
constexpr std::string_view kWrapperBodies[] = {
    // A plain test.
    R"rs({
if $0copies::__runs($1) { $0super::$2$3(); return; }
$0copies::__skipped($1); })rs",
    // A test that returns a `Result`.
    R"rs({
if $0copies::__runs($1) { return $0super::$2$3(); }
$0copies::__skipped($1);
::core::result::Result::Ok(()) })rs",
    // `#[should_panic]`.
    R"rs({
if $0copies::__runs($1) {
  $0copies::__expect_panic(::std::panic::catch_unwind(|| { $0super::$2$3(); }),
    ::core::option::Option::None);
  return;
}
$0copies::__skipped($1); })rs",
    // `#[should_panic(expected = $4)]`.
    R"rs({
if $0copies::__runs($1) {
  $0copies::__expect_panic(::std::panic::catch_unwind(|| { $0super::$2$3(); }),
    ::core::option::Option::Some($4));
  return;
}
$0copies::__skipped($1); })rs",
};

/// `#[test] [#[ignore]] [#[cfg]] fn $copy() [-> impl Termination] { ... }`
/// for test `test` in copy `k`, `entry` and `path` as for its body.
void emit_wrapper(Writer& w, const CopyTest& test, std::size_t k,
                  std::span<const Token> entry, std::span<const Token> path) {
  TokenBuilder& out = w.out;
  const bool returns = test.fn->sig.output.has_value();
  TemplateWriter& t = w.t;
  t("#[test]");
  out.append(test.ignore);
  w.copy_cfg(k);
  out.ident("fn").ident(w.copy_suffix(k).text, test.fn->sig.name.span);
  t(returns ? "() -> impl ::std::process::Termination" : "()");
  const std::size_t body = test.should_panic ? (test.expected ? 3 : 2) : (returns ? 1 : 0);
  const Token& copy = w.copy_name(k);
  t(kWrapperBodies[body], {entry, Hole::number(k), copy, path, test.expected ? *test.expected : copy});
}

/// `mod $test { $wrappers }`, a wrapper per copy that holds the test.
void emit_test_module(Writer& w, const CopyTest& test) {
  TokenBuilder& out = w.out;
  const Token& name = test.fn->sig.name;
  // From a wrapper: a `super::` per module up to the entry-point module,
  // then from the copy down to the test.
  const std::size_t depth = test.modules.size() + 1;
  TokenBuilder paths = out.fresh();
  for (std::size_t i = 0; i < depth; ++i) paths.ident("super").punct("::");
  for (const ModItem* module : test.modules) paths.punct("::").token(module->name);
  paths.punct("::").token(name);
  const TokenStream both = std::move(paths).finish();
  const std::span<const Token> entry = both.flat().first(3 * depth);  // `super` `:` `:`
  const std::span<const Token> path = both.flat().subspan(3 * depth);
  print_kept(out, test.fn->attrs, Kept::Cfgs);
  TemplateWriter& t = w.t;
  t("mod $0 {", {name});
  for (std::size_t k = 0; k < w.in.plans.size(); ++k) {
    if (test.in_copy & (std::uint32_t{1} << k)) emit_wrapper(w, test, k, entry, path);
  }
  t("}");
}

/// Whether `test` stands in the modules of `like` down to `depth`: modules
/// of one name and the same `#[cfg]`s, which may be the versions of one
/// module for different copies (`#[cfg(unix)] mod tests` and
/// `#[cfg(windows)] mod tests` are two).
bool in_modules_of(const TokenBuilder& scratch, const CopyTest& test, const CopyTest* like,
                   std::size_t depth) {
  if (test.modules.size() < depth) return false;
  for (std::size_t d = 0; d < depth; ++d) {
    const ModItem& a = *test.modules[d];
    const ModItem& b = *like->modules[d];
    if (&a == &b) continue;
    if (a.name.text != b.name.text || !same_cfgs(scratch, a.attrs, b.attrs)) return false;
  }
  return true;
}

/// The tests in the modules of `like` down to `depth` (a test of theirs;
/// any at depth 0), mirrored: a module per module of theirs, modules of one
/// name and `#[cfg]` being one, written where the first test in them stands, a module
/// per test, a wrapper per copy that holds it. The depth is bounded by how
/// deeply the parser lets modules nest.
void emit_wrapper_modules(Writer& w, const CopyTest* like, std::size_t depth) {
  const std::vector<CopyTest>& tests = w.in.tests;
  for (std::size_t i = 0; i < tests.size(); ++i) {
    const CopyTest& test = tests[i];
    if (!in_modules_of(w.out, test, like, depth)) continue;
    if (test.modules.size() == depth) {
      emit_test_module(w, test);
      continue;
    }
    bool written = false;
    for (std::size_t j = 0; j < i && !written; ++j) {
      written = in_modules_of(w.out, tests[j], &test, depth + 1);
    }
    if (written) continue;
    const ModItem& module = *test.modules[depth];
    print_kept(w.out, module.attrs, Kept::Cfgs);
    w.t("mod $0 {", {module.name});
    emit_wrapper_modules(w, &test, depth + 1);
    w.t("}");
  }
}

}  // namespace

void emit_entry_module(ExpandContext& cx, TokenBuilder& out, const EntryModule& in) {
  Writer w(cx, out, in);
  print_kept(out, in.module.attrs, Kept::DocsAndCfgs);
  print(out, in.module.vis);
  out.token(in.module.mod_kw).token(in.module.name);
  out.group_like(*in.module.brace, [&] {
    for (const Item* item : in.items) {
      const OtherItem* use = repeated_use(*item, in.defined);
      if (!use) continue;
      emit_template(out, "#[allow(unused_imports)]");
      print(out, *use);
    }
    // A local of the entry points, at the mixed site: no parameter of the
    // user's meets it.
    Token level = cx.fresh_name(in.module.name, "__tfwrap_", "level");
    level.span = resolved_at_mixed_site(cx.call_site);
    for (const EntryPoint& point : in.points) emit_entry_point(w, point, level);
    emit_copies_module(w);
    emit_wrapper_modules(w, nullptr, 0);
  });
}

}  // namespace tfwrap
