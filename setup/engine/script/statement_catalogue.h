#pragma once
// The catalogue of built-in statements as a constexpr table: each statement's command name, its
// family and what parameter n means. The lines live in statement_catalogue.def, which the setup
// builder reads too, so the engine and the builder cannot disagree about the names. Dispatch
// (statements_registry.h) keeps one handler per catalogued statement and refuses any other name.
#include <array>
#include <cstddef>
#include <string_view>

namespace pkw {

// The families of statements, one per Register…Statements() list.
enum class StatementFamily {
  ControlFlow,
  Condition,
  Dialog,
  Ending,
  Text,
  Language,
  Component,
  State,
  Action,
  Apply,
  SystemInfo,
  File,
  Registry,
  Process,
  LightMode,
  Program,
  Task,
  Assembly,
  Security,
  Iis,
  WebMedia
};

// The most parameter lines a catalogued statement has ("Create Virtual Folder").
inline constexpr int kMaxStatementParams = 18;

struct StatementLayout {
  std::string_view command;
  StatementFamily family = StatementFamily::ControlFlow;
  std::array<std::string_view, kMaxStatementParams> params{};
  int paramCount = 0;
  // Takes any number of lines and reads none ("Comment", "Ignore").
  bool anyParams = false;

  // Parameter n's text as the .def file writes it: its meaning, then maybe ": " and its marks.
  constexpr std::string_view Text(int n) const {
    return n >= 1 && n <= paramCount ? params[static_cast<size_t>(n - 1)] : std::string_view();
  }
  // What parameter n (from 1) means; '' outside the layout.
  constexpr std::string_view Param(int n) const { return Text(n).substr(0, Text(n).find(kMarkSeparator)); }
  // The marks of parameter n's literal values ("required number"; see the .def file); '' when
  // it has none.
  constexpr std::string_view Marks(int n) const {
    const size_t at = Text(n).find(kMarkSeparator);
    return at == std::string_view::npos ? std::string_view() : Text(n).substr(at + kMarkSeparator.size());
  }

  // Between a parameter's meaning and its marks.
  static constexpr std::string_view kMarkSeparator = ": ";
};

namespace catalogue_detail {

constexpr bool IsDigits(std::string_view text) {
  if (!text.empty() && text[0] == '-') text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// One mark as the .def file lists them: required, number, flag, N..M, or texts joined by "/".
constexpr bool IsKnownMark(std::string_view mark) {
  if (mark == "required" || mark == "number" || mark == "flag") return true;
  if (const size_t dots = mark.find(".."); dots != std::string_view::npos)
    return IsDigits(mark.substr(0, dots)) && IsDigits(mark.substr(dots + 2));
  if (mark.find('/') == std::string_view::npos) return false;
  for (size_t from = 0;;) {
    const size_t slash = mark.find('/', from);
    if ((slash == std::string_view::npos ? mark.size() : slash) == from) return false;  // an empty text
    if (slash == std::string_view::npos) return true;
    from = slash + 1;
  }
}

// Every word of a parameter's marks is a known mark.
constexpr bool AreKnownMarks(std::string_view marks) {
  for (size_t from = 0; from < marks.size();) {
    const size_t blank = marks.find(' ', from);
    const size_t end = blank == std::string_view::npos ? marks.size() : blank;
    if (!IsKnownMark(marks.substr(from, end - from))) return false;
    from = end + 1;
  }
  return true;
}

template <class... Params>
constexpr StatementLayout Entry(StatementFamily family, std::string_view command, Params... params) {
  static_assert(sizeof...(Params) <= kMaxStatementParams, "raise kMaxStatementParams");
  StatementLayout s{command, family, {std::string_view(params)...}, static_cast<int>(sizeof...(Params)), false};
  if (s.paramCount == 1 && s.params[0] == "...") {
    s.params[0] = std::string_view();
    s.paramCount = 0;
    s.anyParams = true;
  }
  // Checked here, where the table is made: GCC 12 cannot read the finished table's texts back
  // in a constant expression.
  for (int n = 1; n <= s.paramCount; ++n)
    if (!AreKnownMarks(s.Marks(n))) throw "a parameter's mark is none of those the catalogue lists";
  return s;
}

}  // namespace catalogue_detail

inline constexpr auto kStatementCatalogue = std::to_array<StatementLayout>({
#define PKW_STATEMENT(family, ...) catalogue_detail::Entry(StatementFamily::family, __VA_ARGS__),
#include "script/statement_catalogue.def"
#undef PKW_STATEMENT
});

// The catalogue's position of exactly this command name (letter case included), or -1.
constexpr int CatalogueIndex(std::string_view command) {
  for (size_t k = 0; k < kStatementCatalogue.size(); ++k)
    if (kStatementCatalogue[k].command == command) return static_cast<int>(k);
  return -1;
}

// The layout of exactly this command name, or nullptr.
constexpr const StatementLayout* FindStatementLayout(std::string_view command) {
  const int k = CatalogueIndex(command);
  return k < 0 ? nullptr : &kStatementCatalogue[static_cast<size_t>(k)];
}

namespace catalogue_detail {

constexpr bool NamesAreUnique() {
  for (size_t k = 0; k < kStatementCatalogue.size(); ++k)
    if (CatalogueIndex(kStatementCatalogue[k].command) != static_cast<int>(k)) return false;
  return true;
}

}  // namespace catalogue_detail

static_assert(catalogue_detail::NamesAreUnique(), "a command name is catalogued twice");

}  // namespace pkw
