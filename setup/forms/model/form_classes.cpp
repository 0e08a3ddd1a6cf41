/*
 * Builds the control class catalogue once, on first use, by expanding control_classes.def through
 * macros into linked ClassInfo records, then answers lookups on it. IsA, FindProperty and HasEvent
 * walk from a class up through its parents, so ancestors' names, properties and events count.
 * FindClass searches the registered classes and then the form class. The published handler names
 * are expanded once from page_handlers.def in the same way.
 */
#include "forms/model/form_classes.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace pkw::forms {

namespace {

using K = ControlKind;
using F = Field;

// Built once from the catalogue; parents come before their children so the pointers are stable.
struct Catalogue {
  // Records are held by unique_ptr, so parent pointers and registered entries survive the vector's
  // growth.
  std::vector<std::unique_ptr<ClassInfo>> all;
  // The classes a designer file may name, in catalogue order; each class's row is its index here.
  std::vector<const ClassInfo*> registered;
  const ClassInfo* form = nullptr;

  const ClassInfo* Add(std::string_view name, std::string_view parent, K kind, unsigned look,
                       std::vector<PropertyDef> props, std::vector<std::string_view> events, int row) {
    const ClassInfo* up = nullptr;
    // The parent is looked up only among classes added so far. A name with no such class leaves
    // the class at the top.
    for (const auto& c : all)
      if (c->name == parent) up = c.get();
    all.push_back(
        std::make_unique<ClassInfo>(ClassInfo{name, up, kind, look, std::move(props), std::move(events), row}));
    return all.back().get();
  }

  Catalogue() {
#define PKW_PROPS(...) \
  std::vector<PropertyDef> { __VA_ARGS__ }
#define PKW_EVENTS(...) \
  std::vector<std::string_view> { __VA_ARGS__ }
#define PKW_NAME(parent) std::string_view(#parent)  // "nullptr" names no class
// Base classes enter the catalogue only as ancestors: they are not registered and have row -1.
#define PKW_BASE(cls, parent, kind, props, events) Add(#cls, PKW_NAME(parent), K::kind, Look::None, props, events, -1);
// A registered class's row is the number registered before it, so rows run 0, 1, 2 in file order.
#define PKW_CLASS(cls, parent, kind, look, props, events, ...) \
  registered.push_back(Add(#cls, PKW_NAME(parent), K::kind, look, props, events, static_cast<int>(registered.size())));
// The form class is kept apart from the registered list and gets row -1.
#define PKW_FORM(cls, parent, kind, props, events) \
  form = Add(#cls, PKW_NAME(parent), K::kind, Look::None, props, events, -1);
#include "forms/model/control_classes.def"
#undef PKW_FORM
#undef PKW_CLASS
#undef PKW_BASE
#undef PKW_NAME
#undef PKW_EVENTS
#undef PKW_PROPS
  }
};

const Catalogue& Classes() {
  static const Catalogue catalogue;
  return catalogue;
}

}  // namespace

const std::vector<const ClassInfo*>& RegisteredClasses() { return Classes().registered; }

const ClassInfo* FindClass(std::string_view name) {
  for (const ClassInfo* c : Classes().registered)
    if (SameName(c->name, name)) return c;
  // The form class is not in the registered list, so it gets its own case-folded check after the
  // search.
  if (SameName(name, "TForm")) return Classes().form;
  return nullptr;
}

const ClassInfo& FormClass() { return *Classes().form; }

bool IsA(const ClassInfo& cls, std::string_view name) {
  // Names are compared exactly here, with case not folded as it is in FindClass.
  for (const ClassInfo* c = &cls; c; c = c->parent)
    if (c->name == name) return true;
  return false;
}

const PropertyDef* FindProperty(const ClassInfo& cls, std::string_view name) {
  // A class's own properties are searched before its parent's, so its entry hides an ancestor's of
  // the same name.
  for (const ClassInfo* c = &cls; c; c = c->parent)
    for (const PropertyDef& p : c->properties)
      if (SameName(p.name, name)) return &p;
  return nullptr;
}

bool HasEvent(const ClassInfo& cls, std::string_view eventName) {
  for (const ClassInfo* c = &cls; c; c = c->parent)
    for (std::string_view e : c->events)
      if (SameName(e, eventName)) return true;
  return false;
}

const std::vector<std::string_view>& PublishedHandlers() {
  static const std::vector<std::string_view> handlers = {
#define PKW_HANDLER(name, function, whileBusy) #name,
#include "forms/model/page_handlers.def"
#undef PKW_HANDLER
  };
  return handlers;
}

bool IsPublishedHandler(std::string_view name) {
  // A linear search with case folded, like the other name lookups here.
  for (std::string_view h : PublishedHandlers())
    if (SameName(h, name)) return true;
  return false;
}

}  // namespace pkw::forms
