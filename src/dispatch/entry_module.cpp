#include "dispatch/entry_module.hpp"

#include <array>
#include <string>

#include "rewrite/emit.hpp"
#include "rewrite/params.hpp"
#include "rewrite/path_eq.hpp"
#include "syntax/generics_split.hpp"
#include "syntax/identifier.hpp"
#include "syntax/print.hpp"
#include "syntax/template.hpp"

namespace tfwrap {

namespace {

/// What every part of the output needs: the builder's texts, the copies and
/// the module.
struct Writer {
  ExpandContext& cx;
  TokenBuilder& out;
  const EntryModule& in;

  [[nodiscard]] TokenStream stream(auto&& fill) const {
    TokenBuilder part = cx.builder();
    fill(part);
    return std::move(part).finish();
  }

  void number(TokenBuilder& to, std::uint64_t value) const {
    to.literal(cx.arena.store(std::to_string(value)), to.call_site());
  }

  /// `#[cfg($predicate)]` for a conditional copy, `cfg` at its string.
  void copy_cfg(TokenBuilder& to, const CopyPlan& plan) const {
    const TokenStream* predicate = plan.arg->condition();
    if (!predicate) return;
    emit_attribute(to, [&] {
      to.ident("cfg", plan.arg->lit().span);
      to.group(Delimiter::Parenthesis, [&] { to.append(*predicate); });
    });
  }

  /// The copies module's name, `super::copy` seen from the entry-point module.
  void copy_path(TokenBuilder& to, std::size_t supers, std::size_t k) const {
    for (std::size_t i = 0; i < supers; ++i) to.ident("super").punct("::");
    to.ident(cx.arena.store(in.plans[k].name));
  }

  /// The distinct features of the copies, in argument order, and for each
  /// whether only conditional copies need it (then detected under their
  /// predicates).
  [[nodiscard]] CopyFeatures features() const { return features_of(in.plans); }
  [[nodiscard]] std::size_t feature_index(std::string_view feature) const {
    const CopyFeatures all = features();
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (all[i] == feature) return i;
    }
    return 0;
  }
};

// ---------------------------------------------------------------- entry points

/// `[unsafe {] $path $turbofish ( $args ) [}]`
void emit_call(const Writer& w, TokenBuilder& out, const Signature& sig,
               const std::vector<Token>& names, auto&& path) {
  auto call = [&] {
    path();
    print_turbofish(out, sig.generics);
    out.group(Delimiter::Parenthesis, [&] {
      emit_comma_separated(out, names.size(), [&](std::size_t i) { out.token(names[i]); });
    });
  };
  (void)w;
  if (!sig.unsafe_kw) {
    call();
    return;
  }
  out.ident("unsafe");
  out.group(Delimiter::Brace, call);
}

/// `$docs $cfgs #[inline] $vis [unsafe] fn $name $generics ( $params ) $ret
/// $where { let $level = copies::__level(); [#[cfg]] if $level & $bit != 0 {
/// return super::$copy::$name(..); } ... if copies::__first($level) { return
/// self::$name(..); } $last }`, copies tried best first; `$last` calls the
/// fallback or reports that no copy runs. The bits are the copies detected
/// (features the build enables count as detected) under the limit: a copy
/// the build enables is still not called before a better one the CPU runs,
/// nor above the limit.
void emit_entry_point(const Writer& w, const EntryPoint& point, const Token& level) {
  TokenBuilder& out = w.out;
  const FnItem& fn = *point.fn;
  const Signature& sig = fn.sig;
  auto names = param_names(w.cx.arena, sig.params, Receivers::Rejected);
  if (!names) return;  // the choice of entry points leaves out what this refuses
  for (const Attribute& attr : fn.attrs) {
    const bool doc = attr.form == AttrForm::NameValue && is_path_eq(attr.path, "doc");
    const bool cfg = attr.form == AttrForm::List && is_path_eq(attr.path, "cfg");
    if (doc || cfg) print_as_outer(out, attr);
  }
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
  out.group(Delimiter::Brace, [&] {
    const TokenStream level_name = w.stream([&](TokenBuilder& b) { b.token(level); });
    emit_template(out, "let $0 = copies::__level();", {&level_name, 1});
    for (std::size_t k = w.in.plans.size(); k-- > 0;) {
      if (!point.version_in[k]) continue;
      w.copy_cfg(out, w.in.plans[k]);
      out.ident("if").token(level).punct("&");
      w.number(out, std::uint64_t{1} << k);
      out.punct("!=");
      w.number(out, 0);
      out.group(Delimiter::Brace, [&] {
        out.ident("return");
        emit_call(w, out, sig, *names, [&] {
          w.copy_path(out, 1, k);
          out.punct("::").token(sig.name);
        });
        out.punct(";");
      });
    }
    emit_template(out, "if copies::__first($0)", {&level_name, 1});
    out.group(Delimiter::Brace, [&] {
      out.ident("return");
      emit_call(w, out, sig, *names, [&] { out.ident("self").punct("::").token(sig.name); });
      out.punct(";");
    });
    if (w.in.args.fallback) {
      out.ident("return");
      emit_call(w, out, sig, *names, [&] {
        print(out, *w.in.args.fallback);
        out.punct("::").token(sig.name);
      });
      out.punct(";");
    } else {
      emit_template(out, "copies::__none");
      out.group(Delimiter::Parenthesis, [&] {
        out.string_literal(join_text({w.in.module.name.text, "::", sig.name.text}), sig.name.span);
      });
    }
  });
}

// ---------------------------------------------------------------- the table

/// `/// The copy's `name`. [#[cfg]] pub $name: [for<..>] fn($types) $ret,`
void emit_table_field(const Writer& w, const EntryPoint& point) {
  TokenBuilder& out = w.out;
  const Signature& sig = point.fn->sig;
  emit_attribute(out, [&] {
    out.ident("doc").punct("=");
    out.string_literal(join_text({" The copy's `", sig.name.text, "`."}), out.call_site());
  });
  for (const Attribute& attr : point.fn->attrs) {
    if (attr.form == AttrForm::List && is_path_eq(attr.path, "cfg")) print_as_outer(out, attr);
  }
  out.ident("pub").token(sig.name).punct(":");
  if (!sig.generics.params.empty()) {
    out.ident("for");
    print_declaration_form(out, sig.generics);
  }
  out.ident("fn");
  out.group(Delimiter::Parenthesis, [&] {
    emit_comma_separated(out, sig.params.size(), [&](std::size_t i) {
      print(out, sig.params[i].as_typed()->ty);
    });
  });
  if (sig.output) print(out, *sig.output);
  out.punct(",");
}

/// `[#[cfg]] { all[k] = Some(Level { name: "..", features: "..", fns: Fns {
/// $name: super::super::$copy::$name, .. }, index: k }); }`
void emit_table_entry(const Writer& w, std::size_t k) {
  TokenBuilder& out = w.out;
  const CopyPlan& plan = w.in.plans[k];
  w.copy_cfg(out, plan);
  out.group(Delimiter::Brace, [&] {
    out.ident("all");
    out.group(Delimiter::Bracket, [&] { w.number(out, k); });
    emit_template(out, "= ::core::option::Option::Some");
    out.group(Delimiter::Parenthesis, [&] {
      out.ident("Level");
      out.group(Delimiter::Brace, [&] {
        out.ident("name").punct(":").string_literal(plan.name, plan.arg->lit().span).punct(",");
        out.ident("features").punct(":").token(plan.arg->lit()).punct(",");
        out.ident("fns").punct(":").ident("Fns");
        out.group(Delimiter::Brace, [&] {
          for (const EntryPoint& point : w.in.points) {
            if (!point.in_table) continue;
            for (const Attribute& attr : point.fn->attrs) {
              if (attr.form == AttrForm::List && is_path_eq(attr.path, "cfg")) {
                print_as_outer(out, attr);
              }
            }
            out.token(point.fn->sig.name).punct(":");
            w.copy_path(out, 2, k);
            out.punct("::").token(point.fn->sig.name).punct(",");
          }
        });
        out.punct(",").ident("index").punct(":");
        w.number(out, k);
        out.punct(",");
      });
    });
    out.punct(";");
  });
}

/// `fn __features() -> [bool; F] { let mut has = [false; F]; has[i] =
/// $detect("feature"); .. has }` for one way of detecting.
void emit_feature_detection(const Writer& w, std::string_view detect_macro, bool by_cfg) {
  TokenBuilder& out = w.out;
  const CopyFeatures all = w.features();
  const TokenStream count = w.stream([&](TokenBuilder& b) { w.number(b, all.size()); });
  emit_template(out, "fn __features() -> [bool; $0]", {&count, 1});
  out.group(Delimiter::Brace, [&] {
    emit_template(out, "let mut has = [false; $0];", {&count, 1});
    for (std::size_t i = 0; i < all.size(); ++i) {
      // Detected where a copy that needs it is compiled.
      bool unconditional = false;
      std::vector<const CopyPlan*> conditional;
      for (const CopyPlan& plan : w.in.plans) {
        if (!has_feature(plan.filter, all[i])) continue;
        if (plan.arg->condition()) {
          conditional.push_back(&plan);
        } else {
          unconditional = true;
        }
      }
      const SpanId span = conditional.empty() || unconditional
                              ? w.in.plans.front().arg->lit().span
                              : conditional.front()->arg->lit().span;
      auto assign = [&] {
        out.ident("has");
        out.group(Delimiter::Bracket, [&] { w.number(out, i); });
        out.punct("=");
        if (by_cfg) {
          out.ident("cfg").punct("!");
          out.group(Delimiter::Parenthesis, [&] {
            out.ident("target_feature", span).punct("=", span).string_literal(all[i], span);
          });
        } else {
          emit_template(out, detect_macro);
          out.group(Delimiter::Parenthesis, [&] { out.string_literal(all[i], span); });
        }
        out.punct(";");
      };
      if (unconditional) {
        assign();
        continue;
      }
      emit_attribute(out, [&] {
        out.ident("cfg");
        out.group(Delimiter::Parenthesis, [&] {
          if (conditional.size() == 1) {
            out.append(*conditional.front()->arg->condition());
            return;
          }
          out.ident("any");
          out.group(Delimiter::Parenthesis, [&] {
            emit_comma_separated(out, conditional.size(), [&](std::size_t c) {
              out.append(*conditional[c]->arg->condition());
            });
          });
        });
      });
      out.group(Delimiter::Brace, assign);
    }
    out.ident("has");
  });
}

/// `[#[cfg]] { $statement }` for each compiled copy, `each(b, k)` writing
/// the statement of copy `k`.
template <class Each>
void per_copy(const Writer& w, Each&& each) {
  for (std::size_t k = 0; k < w.in.plans.size(); ++k) {
    w.copy_cfg(w.out, w.in.plans[k]);
    w.out.group(Delimiter::Brace, [&] { each(k); });
  }
}

/// The table module: the public `Level`, `Fns`, `runnable`, `best` and
/// `limit`, the cached state and what the entry points and wrappers call.
/// Written as the template it mostly is, the parts made from the input
/// between its pieces.
void emit_copies_module(const Writer& w) {
  TokenBuilder& out = w.out;
  const std::size_t n = w.in.plans.size();
  emit_attribute(out, [&] {
    out.ident("doc").punct("=");
    out.string_literal(join_text({" The copies of `", w.in.module.name.text,
                                  "` that the entry points choose among, and which of them this "
                                  "CPU runs (made by `#[tfwrap::dispatch]`)."}),
                       out.call_site());
  });
  emit_template(out, "pub mod copies");
  out.group(Delimiter::Brace, [&] {
    emit_template(out, R"rs(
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
pub struct Fns)rs");
    out.group(Delimiter::Brace, [&] {
      for (const EntryPoint& point : w.in.points) {
        if (point.in_table) emit_table_field(w, point);
      }
    });
    emit_template(out, R"rs(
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
const __NAMES:)rs");
    const auto count = [&] { w.number(out, n); };
    out.group(Delimiter::Bracket, [&] {
      emit_template(out, "&str;");
      count();
    });
    out.punct("=");
    out.group(Delimiter::Bracket, [&] {
      emit_comma_separated(out, n, [&](std::size_t k) {
        out.string_literal(w.in.plans[k].name, w.in.plans[k].arg->lit().span);
      });
    });
    emit_template(out, R"rs(;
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
fn __detect() -> u32)rs");
    // The copies this CPU runs.
    out.group(Delimiter::Brace, [&] {
      emit_template(out, "let has = __features(); let mut detected = 0;");
      per_copy(w, [&](std::size_t k) {
        out.ident("if");
        const CopyFeatures& filter = w.in.plans[k].filter;
        for (std::size_t f = 0; f < filter.size(); ++f) {
          if (f > 0) out.punct("&&");
          out.ident("has");
          out.group(Delimiter::Bracket, [&] { w.number(out, w.feature_index(filter[f])); });
        }
        out.group(Delimiter::Brace, [&] {
          out.ident("detected").punct("|=");
          w.number(out, std::uint64_t{1} << k);
          out.punct(";");
        });
      });
      out.ident("detected");
    });
    // The copies this build compiled.
    emit_template(out, "fn __compiled() -> u32");
    out.group(Delimiter::Brace, [&] {
      emit_template(out, "let mut compiled = 0;");
      per_copy(w, [&](std::size_t k) {
        out.ident("compiled").punct("|=");
        w.number(out, std::uint64_t{1} << k);
        out.punct(";");
      });
      out.ident("compiled");
    });
    // Each copy's features, by index into `__features()`.
    emit_template(out, "fn __features_of(index: u32) -> &'static [(usize, &'static str)]");
    out.group(Delimiter::Brace, [&] {
      out.ident("match").ident("index");
      out.group(Delimiter::Brace, [&] {
        for (std::size_t k = 0; k < n; ++k) {
          const CopyPlan& plan = w.in.plans[k];
          w.number(out, k);
          out.punct("=>").punct("&");
          out.group(Delimiter::Bracket, [&] {
            emit_comma_separated(out, plan.filter.size(), [&](std::size_t f) {
              out.group(Delimiter::Parenthesis, [&] {
                w.number(out, w.feature_index(plan.filter[f]));
                out.punct(",").string_literal(plan.filter[f], plan.arg->lit().span);
              });
            });
          });
          out.punct(",");
        }
        emit_template(out, "_ => &[]");
      });
    });
    // The table, a copy where it is compiled.
    emit_template(out, "fn __all() ->");
    out.group(Delimiter::Bracket, [&] {
      emit_template(out, "::core::option::Option<Level>;");
      count();
    });
    out.group(Delimiter::Brace, [&] {
      emit_template(out, "let mut all =");
      out.group(Delimiter::Bracket, [&] {
        emit_template(out, "::core::option::Option::None;");
        count();
      });
      out.punct(";");
      for (std::size_t k = 0; k < n; ++k) emit_table_entry(w, k);
      out.ident("all");
    });
    emit_template(out, R"rs(
#[cold] #[inline(never)] #[allow(dead_code)] pub(super) fn __none(function: &str) -> !)rs");
    out.group(Delimiter::Brace, [&] {
      emit_template(out, "::core::panic!");
      out.group(Delimiter::Parenthesis, [&] {
        emit_template(out, R"rs("{}: no copy of `{}` runs on this CPU, which lacks {}", function,)rs");
        out.string_literal(w.in.module.name.text, w.in.module.name.span);
        emit_template(out, ", __Lacks { copies: __compiled(), named: true }");
      });
    });
    emit_template(out, R"rs(
struct __Lacks { copies: u32, named: bool }
impl ::core::fmt::Display for __Lacks)rs");
    out.group(Delimiter::Brace, [&] {
      emit_template(out, "fn fmt(&self, f: &mut ::core::fmt::Formatter<'_>) -> ::core::fmt::Result");
      out.group(Delimiter::Brace, [&] {
        emit_template(out, "let has = __features(); let mut first = true; for index in 0..");
        count();
        emit_template(out, R"rs({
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
Ok(()))rs");
      });
    });
    // How the CPU is asked: std's detection on the architectures that have
    // it, `cfg!` elsewhere and with `dispatch(static)`.
    if (w.in.args.static_kw) {
      emit_feature_detection(w, {}, true);
    } else {
      emit_template(out, R"(#[cfg(any(target_arch = "x86", target_arch = "x86_64"))])");
      emit_feature_detection(w, "::std::is_x86_feature_detected!", false);
      emit_template(out, R"(#[cfg(target_arch = "aarch64")])");
      emit_feature_detection(w, "::std::arch::is_aarch64_feature_detected!", false);
      emit_template(out,
                    R"(#[cfg(not(any(target_arch = "x86", target_arch = "x86_64", target_arch = "aarch64")))])");
      emit_feature_detection(w, {}, true);
    }
    if (!w.in.tests.empty()) {
      emit_template(out, R"rs(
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
  });
}

// ---------------------------------------------------------------- test wrappers

/// `#[test] [#[ignore]] [#[cfg]] fn $copy() [-> impl Termination] { ... }`
/// for test `test` in copy `k`, `depth` modules below the entry-point module.
void emit_wrapper(const Writer& w, const CopyTest& test, std::size_t k, std::size_t depth) {
  TokenBuilder& out = w.out;
  const CopyPlan& plan = w.in.plans[k];
  // The copy's features (`avx2_fma`), or where they make no identifier
  // (`5x`), the copy's whole name.
  std::string suffix = plan.name.substr(w.in.module.name.text.size() + 1);
  if (!is_valid_identifier(suffix, IdentForm::Plain)) suffix = plan.name;
  // From the wrapper: `depth` modules, then the entry-point module.
  const TokenStream entry = w.stream([&](TokenBuilder& b) {
    for (std::size_t i = 0; i < depth; ++i) b.ident("super").punct("::");
  });
  const TokenStream index = w.stream([&](TokenBuilder& b) { w.number(b, k); });
  const TokenStream target = w.stream([&](TokenBuilder& b) {
    w.copy_path(b, depth + 1, k);
    for (const CopyTest::Module& m : test.modules) b.punct("::").token(m.name);
    b.punct("::").token(test.name);
  });
  const TokenStream holes[] = {entry, index, target};
  emit_template(out, "#[test]");
  if (test.ignore) print(out, *test.ignore);
  w.copy_cfg(out, plan);
  out.ident("fn").ident(w.cx.arena.store(suffix), test.name.span);
  out.group(Delimiter::Parenthesis, [] {});
  if (test.returns) emit_template(out, "-> impl ::std::process::Termination");
  out.group(Delimiter::Brace, [&] {
    if (test.should_panic) {
      const TokenStream expected = w.stream([&](TokenBuilder& b) {
        if (test.expected) {
          emit_template(b, "::core::option::Option::Some");
          b.group(Delimiter::Parenthesis, [&] { b.token(*test.expected); });
        } else {
          emit_template(b, "::core::option::Option::None");
        }
      });
      const TokenStream with_expected[] = {entry, index, target, expected};
      emit_template(out, R"rs(
if $0copies::__runs($1) {
  $0copies::__expect_panic(::std::panic::catch_unwind(|| { $2(); }), $3);
  return;
}
$0copies::__skipped($1);)rs",
                    with_expected);
    } else if (test.returns) {
      emit_template(out, R"rs(
if $0copies::__runs($1) { return $2(); }
$0copies::__skipped($1);
::core::result::Result::Ok(()))rs",
                    holes);
    } else {
      emit_template(out, R"rs(
if $0copies::__runs($1) { $2(); return; }
$0copies::__skipped($1);)rs",
                    holes);
    }
  });
}

/// The tests whose module path starts with `prefix` (of length `depth`),
/// mirrored: a module per module of theirs, a module per test, a wrapper
/// per copy that holds it. The depth is bounded by how deeply the parser
/// lets modules nest.
void emit_wrapper_modules(const Writer& w, std::span<const CopyTest* const> tests,
                          std::size_t depth) {
  TokenBuilder& out = w.out;
  std::vector<bool> done(tests.size(), false);
  for (std::size_t i = 0; i < tests.size(); ++i) {
    if (done[i]) continue;
    const CopyTest& test = *tests[i];
    if (test.modules.size() == depth) {
      done[i] = true;
      for (const Attribute* cfg : test.cfgs) print_as_outer(out, *cfg);
      out.ident("mod").token(test.name);
      out.group(Delimiter::Brace, [&] {
        for (std::size_t k = 0; k < w.in.plans.size(); ++k) {
          if (test.in_copy[k]) emit_wrapper(w, test, k, depth + 1);
        }
      });
      continue;
    }
    // Every test in the same module at this depth.
    const CopyTest::Module& module = test.modules[depth];
    std::vector<const CopyTest*> inside;
    for (std::size_t j = i; j < tests.size(); ++j) {
      const CopyTest& other = *tests[j];
      if (done[j] || other.modules.size() <= depth ||
          other.modules[depth].name.text != module.name.text) {
        continue;
      }
      done[j] = true;
      inside.push_back(&other);
    }
    for (const Attribute* cfg : module.cfgs) print_as_outer(out, *cfg);
    out.ident("mod").token(module.name);
    out.group(Delimiter::Brace, [&] { emit_wrapper_modules(w, inside, depth + 1); });
  }
}

}  // namespace

void emit_entry_module(ExpandContext& cx, TokenBuilder& out, const EntryModule& in) {
  const Writer w{cx, out, in};
  for (const Attribute& attr : in.module.attrs) {
    const bool doc = attr.form == AttrForm::NameValue && is_path_eq(attr.path, "doc");
    const bool cfg = attr.form == AttrForm::List && is_path_eq(attr.path, "cfg");
    if (doc || cfg) print_as_outer(out, attr);
  }
  print(out, in.module.vis);
  out.token(in.module.mod_kw).token(in.module.name);
  out.group_like(*in.module.brace, [&] {
    for (const OtherItem* use : in.uses) {
      emit_template(out, "#[allow(unused_imports)]");
      print(out, *use);
    }
    // A local of the entry points, at the mixed site: no parameter of the
    // user's meets it.
    Token level = renamed(in.module.name, cx.names.fresh(cx.arena, cx.source, "__tfwrap_",
                                                           "level", ""));
    level.span = resolved_at_mixed_site(cx.call_site);
    for (const EntryPoint& point : in.points) emit_entry_point(w, point, level);
    emit_copies_module(w);
    std::vector<const CopyTest*> tests;
    for (const CopyTest& test : in.tests) tests.push_back(&test);
    emit_wrapper_modules(w, tests, 0);
  });
}

}  // namespace tfwrap
