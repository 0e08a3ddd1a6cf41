/*
 * Imitates the web server's automation tree in memory: CreateObject hands out a root, and
 * GetObject or Create calls reach the service, sites, virtual folders and pools, each a
 * fake_iis_detail::Object that refers back to the FakeIis holding the data. Every invoke, property
 * read and property write passes through Record first, which logs a line and throws on a failing
 * prefix, so a test can fail any step and then inspect calls. Values written by Put or PutProperty
 * wait in the object's pending map until SetInfo creates the entry if needed and copies them into
 * sites, where Saved reads them.
 */
#pragma once
// Test-only: the web server's automation objects over an in-memory metabase. Sites by number
// with their properties and virtual folders, application pools and MIME entries; properties put
// on an object are kept apart until its SetInfo saves them. Every call is recorded as a line
// ("site 2.ServerComment := 'Shop'", "service.GetObject('IIsWebServer', 3)"), and a call whose
// line starts with one of the failing prefixes raises an error.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "seams/automation.h"

namespace pkw::test {

// A value as the records show it: texts in single quotes, arrays in brackets, objects by label.
std::string ShowAutomationValue(const AutomationValue& v);

class FakeIis : public IAutomation {
 public:
  using Properties = std::map<std::string, AutomationValue>;
  struct Site {
    Properties props;
    std::map<std::string, Properties> folders;  // by "Root" or "Root/<path>"
  };
  // When false, CreateObject refuses IISNamespace with the same error as an unknown class.
  bool installed = true;
  // By site number; a site appears only when seeded or on its first SetInfo.
  std::map<int32_t, Site> sites;
  // Pool names; SetInfo on a pool adds its name, but its properties are not kept.
  std::set<std::string> pools;
  // Children of the service that are not web sites, enumerated before the sites: class, name.
  std::vector<std::pair<std::string, std::string>> otherChildren;
  // The anonymous user a new site gets when it is first saved.
  std::string anonymousUser = "IUSR_TEST";
  // Every record line in order, including calls that then failed.
  std::vector<std::string> calls;
  // Each prefix is matched against the start of every record line, so "site 2.SetInfo" fails only
  // that save.
  std::vector<std::string> failing;

  AutomationObject CreateObject(std::string_view progId) override;

  // Fails the call when its record starts with a failing prefix.
  void Record(const std::string& line);
  // The saved property of a site ("" folder) or of its folder, as shown; "-" when not saved.
  std::string Saved(int32_t site, std::string_view name, std::string_view folder = "") const;
  // The calls from the first one whose record starts with from (all when empty).
  std::vector<std::string> CallsFrom(std::string_view from) const;
};

namespace fake_iis_detail {

struct ShowValue {
  std::string operator()(std::monostate) const { return "empty"; }
  std::string operator()(bool b) const { return b ? "true" : "false"; }
  std::string operator()(int32_t n) const { return std::to_string(n); }
  std::string operator()(const std::string& s) const { return "'" + s + "'"; }
  // Items are joined recursively with ", ", so an array of 1 and "a" shows as [1, 'a'].
  std::string operator()(const AutomationValue::Array& a) const {
    std::string text = "[";
    for (size_t k = 0; k < a.size(); ++k) text += (k ? ", " : "") + ShowAutomationValue(a[k]);
    return text + "]";
  }
  std::string operator()(const AutomationObject& o) const;
};

}  // namespace fake_iis_detail

inline std::string ShowAutomationValue(const AutomationValue& v) {
  return std::visit(fake_iis_detail::ShowValue{}, v.value);
}

namespace fake_iis_detail {

// Chooses the branch of Invoke; Pool, Mime and Other take only Get, Put, SetInfo and the property
// calls.
enum class Kind { Root, Service, Site, Folder, Pools, Pool, Mime, Other };

class Object : public IAutomationObject, public std::enable_shared_from_this<Object> {
 public:
  // Holds the FakeIis by reference, so the fake must outlive every object it handed out; site and
  // key name the entry: a site number, a folder path or a pool name.
  Object(FakeIis& iis, Kind kind, std::string label, int32_t site = 0, std::string key = "")
      : label(std::move(label)), iis_(iis), kind_(kind), site_(site), key_(std::move(key)) {}
  const std::string label;

  // Records first, so a failing prefix aborts before any effect; Get, Put and SetInfo serve every
  // kind, other methods depend on the kind, and anything unmatched throws.
  AutomationValue Invoke(std::string_view method, const AutomationValue::Array& args) override {
    std::string line = label + "." + std::string(method) + "(";
    for (size_t k = 0; k < args.size(); ++k) line += (k ? ", " : "") + ShowAutomationValue(args[k]);
    iis_.Record(line + ")");
    const std::string m(method);
    // Missing arguments read as empty text, while number throws for a missing or non-integer
    // argument.
    const auto text = [&args](size_t k) { return k < args.size() ? AsText(args[k]) : std::string(); };
    const auto number = [&args](size_t k) {
      const auto* n = k < args.size() ? std::get_if<int32_t>(&args[k].value) : nullptr;
      if (!n) throw AutomationError(-1, "not a number");
      return *n;
    };
    if (m == "SetInfo") return SetInfo();
    if (m == "Get") {
      // Pending values shadow saved ones.
      const AutomationValue* v = Find(text(0));
      if (!v) throw AutomationError(-1, "no such property");
      return *v;
    }
    if (m == "Put") {
      // at(1) throws std::out_of_range when Put is given only a name.
      pending_[text(0)] = args.at(1);
      return {};
    }
    switch (kind_) {
      case Kind::Root:
        // Only the exact path localhost/w3svc yields the service.
        if (m == "GetObject" && text(0) == "IIsWebService" && text(1) == "localhost/w3svc")
          return Make(Kind::Service, "service");
        break;
      case Kind::Service:
        if (m == "GetObject" && text(0) == "IIsWebServer") {
          const int32_t n = number(1);
          if (!iis_.sites.count(n)) throw AutomationError(-1, "no such site");
          return Make(Kind::Site, "site " + std::to_string(n), n);
        }
        if (m == "GetObject" && text(0) == "IISApplicationPools") return Make(Kind::Pools, "pools");
        // Create neither checks for nor adds the site; its first SetInfo adds it with the
        // anonymous user.
        if (m == "Create" && text(0) == "IIsWebServer") {
          const int32_t n = number(1);
          return Make(Kind::Site, "site " + std::to_string(n), n);
        }
        // Deletion takes effect at once, folders included, with no SetInfo.
        if (m == "Delete" && text(0) == "IIsWebServer") {
          if (!iis_.sites.erase(number(1))) throw AutomationError(-1, "no such site");
          return {};
        }
        if (m == "EnableWebServiceExtension" || m == "EnableExtensionFile") return {};
        break;
      case Kind::Site: {
        auto& folders = iis_.sites.at(site_).folders;
        if (m == "GetObject" && text(0) == "IIsWebVirtualDir") {
          if (!folders.count(text(1))) throw AutomationError(-1, "no such folder");
          return Make(Kind::Folder, "folder " + std::to_string(site_) + " " + text(1), site_, text(1));
        }
        if (m == "Create" && text(0) == "IIsWebVirtualDir")
          return Make(Kind::Folder, "folder " + std::to_string(site_) + " " + text(1), site_, text(1));
        if (m == "Delete" && text(0) == "IIsWebVirtualDir") {
          if (!folders.erase(text(1))) throw AutomationError(-1, "no such folder");
          return {};
        }
        // Written straight into the saved properties, bypassing pending; Continue sets the same 2
        // as Start.
        static const std::map<std::string, int32_t> kStates = {
            {"Start", 2}, {"Stop", 4}, {"Pause", 6}, {"Continue", 2}};
        if (const auto it = kStates.find(m); it != kStates.end()) {
          iis_.sites.at(site_).props["Status"] = it->second;
          return {};
        }
        break;
      }
      case Kind::Folder:
        // Accepted and ignored.
        if (m == "AppCreate2") return {};
        break;
      case Kind::Pools:
        if (m == "GetObject" && text(0) == "IISApplicationPool") {
          if (!iis_.pools.count(text(1))) throw AutomationError(-1, "no such pool");
          return Make(Kind::Pool, "pool " + text(1), 0, text(1));
        }
        if (m == "Create" && text(0) == "IISApplicationPool") return Make(Kind::Pool, "pool " + text(1), 0, text(1));
        break;
      default:
        break;
    }
    throw AutomationError(-1, "unknown member " + m);
  }

  // Class and Name are made up: a site gives IIsWebServer and its number as text, other kinds
  // their key and label. MimeMap on a folder that never set it reads as an empty array.
  AutomationValue GetProperty(std::string_view name) override {
    iis_.Record(label + "." + std::string(name));
    if (name == "Class") return kind_ == Kind::Site ? std::string("IIsWebServer") : key_;
    if (name == "Name") return kind_ == Kind::Site ? std::to_string(site_) : label;
    if (const AutomationValue* v = Find(std::string(name))) return *v;
    if (kind_ == Kind::Folder && name == "MimeMap") return AutomationValue::Array{};
    throw AutomationError(-1, "no such property");
  }

  // Held in pending, like Put, until SetInfo.
  void PutProperty(std::string_view name, const AutomationValue& value) override {
    iis_.Record(label + "." + std::string(name) + " := " + ShowAutomationValue(value));
    pending_[std::string(name)] = value;
  }

  // Only the service enumerates: the other children first, then sites in ascending number from the
  // map.
  std::unique_ptr<IAutomationEnumerator> Enumerate() override {
    iis_.Record(label + "._NewEnum");
    if (kind_ != Kind::Service) throw AutomationError(-1, "not a container");
    struct Children : IAutomationEnumerator {
      std::vector<AutomationValue> items;
      size_t next = 0;
      std::optional<AutomationValue> Next() override {
        if (next == items.size()) return std::nullopt;
        return items[next++];
      }
    };
    auto children = std::make_unique<Children>();
    children->items.resize(iis_.otherChildren.size() + iis_.sites.size());
    size_t k = 0;
    for (const auto& [cls, name] : iis_.otherChildren)
      children->items[k++].value = AutomationObject(std::make_shared<Object>(iis_, Kind::Other, name, 0, cls));
    for (const auto& [n, site] : iis_.sites) children->items[k++] = Make(Kind::Site, "site " + std::to_string(n), n);
    return children;
  }

 private:
  AutomationValue Make(Kind kind, const std::string& label, int32_t site = 0, const std::string& key = "") {
    return AutomationObject(std::make_shared<Object>(iis_, kind, label, site, key));
  }
  // The saved properties of this object; nullptr while it is not saved.
  FakeIis::Properties* Saved() {
    // Only sites and folders keep properties, so the pending values of a pool or other object
    // vanish on SetInfo.
    if (kind_ == Kind::Site || kind_ == Kind::Folder) {
      const auto site = iis_.sites.find(site_);
      if (site == iis_.sites.end()) return nullptr;
      if (kind_ == Kind::Site) return &site->second.props;
      const auto folder = site->second.folders.find(key_);
      return folder == site->second.folders.end() ? nullptr : &folder->second;
    }
    return nullptr;
  }
  const AutomationValue* Find(const std::string& name) {
    if (const auto it = pending_.find(name); it != pending_.end()) return &it->second;
    if (FakeIis::Properties* saved = Saved())
      if (const auto it = saved->find(name); it != saved->end()) return &it->second;
    return nullptr;
  }
  // A site new to the map starts with anonymousUser before pending values are copied, so a pending
  // AnonymousUserName overrides it; at() throws std::out_of_range for a folder whose site is
  // missing.
  AutomationValue SetInfo() {
    if (kind_ == Kind::Site && !iis_.sites.count(site_))
      iis_.sites[site_].props["AnonymousUserName"] = iis_.anonymousUser;
    if (kind_ == Kind::Folder) iis_.sites.at(site_).folders[key_];
    if (kind_ == Kind::Pool) iis_.pools.insert(key_);
    if (FakeIis::Properties* saved = Saved())
      for (const auto& [name, value] : pending_) (*saved)[name] = value;
    // Pending is cleared in every case.
    pending_.clear();
    return {};
  }

  FakeIis& iis_;
  Kind kind_;
  int32_t site_;
  std::string key_;
  FakeIis::Properties pending_;
};

}  // namespace fake_iis_detail

// Objects of other implementations show as <object>.
inline std::string fake_iis_detail::ShowValue::operator()(const AutomationObject& o) const {
  const auto* object = dynamic_cast<const fake_iis_detail::Object*>(o.get());
  return object ? "<" + object->label + ">" : "<object>";
}

// Records before choosing, so a failing "create " prefix blocks any creation; unknown progIds
// throw, as does IISNamespace while installed is false.
inline AutomationObject FakeIis::CreateObject(std::string_view progId) {
  Record("create " + std::string(progId));
  using fake_iis_detail::Kind;
  if (progId == "IISNamespace" && installed)
    return std::make_shared<fake_iis_detail::Object>(*this, Kind::Root, "root");
  if (progId == "MimeMap") return std::make_shared<fake_iis_detail::Object>(*this, Kind::Mime, "mime");
  throw AutomationError(static_cast<int32_t>(0x800401F3), "invalid class string");
}

// The line is logged before the check, so a refused call still appears in calls.
inline void FakeIis::Record(const std::string& line) {
  calls.push_back(line);
  for (const std::string& prefix : failing)
    if (line.rfind(prefix, 0) == 0) throw AutomationError(static_cast<int32_t>(0x80070005), "refused: " + line);
}

// The site's own properties when folder is empty; "-" for an unknown site, folder or property.
inline std::string FakeIis::Saved(int32_t site, std::string_view name, std::string_view folder) const {
  const auto s = sites.find(site);
  if (s == sites.end()) return "-";
  const Properties* props = &s->second.props;
  if (!folder.empty()) {
    const auto f = s->second.folders.find(std::string(folder));
    if (f == s->second.folders.end()) return "-";
    props = &f->second;
  }
  const auto it = props->find(std::string(name));
  return it == props->end() ? "-" : ShowAutomationValue(it->second);
}

// Empty when no line starts with from; given "site 3", it returns the first such call and every
// later one.
inline std::vector<std::string> FakeIis::CallsFrom(std::string_view from) const {
  auto it = calls.begin();
  while (it != calls.end() && !from.empty() && it->rfind(from, 0) != 0) ++it;
  return std::vector<std::string>(it, calls.end());
}

}  // namespace pkw::test
