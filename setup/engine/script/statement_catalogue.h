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

  // What parameter n (from 1) means; '' outside the layout.
  constexpr std::string_view Param(int n) const {
    return n >= 1 && n <= paramCount ? params[static_cast<size_t>(n - 1)] : std::string_view();
  }
};

namespace catalogue_detail {

template <class... Params>
constexpr StatementLayout Entry(StatementFamily family, std::string_view command, Params... params) {
  static_assert(sizeof...(Params) <= kMaxStatementParams, "raise kMaxStatementParams");
  StatementLayout s{command, family, {std::string_view(params)...}, static_cast<int>(sizeof...(Params)), false};
  if (s.paramCount == 1 && s.params[0] == "...") {
    s.params[0] = std::string_view();
    s.paramCount = 0;
    s.anyParams = true;
  }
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
