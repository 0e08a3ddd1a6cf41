#include "core/variable_manager.h"

#include <algorithm>
#include <vector>

namespace pkw {

TVariableManager::TVariableManager(bool caseSensitive, bool lockReads)
    : lockReads_(lockReads), table_(caseSensitive, 2.0, 0) {}

TVariableManager::TVariableManager(const TVariableManager& other)
    : lockReads_(other.lockReads_), table_(other.CaseSensitive(), 2.0, 0) {
  TVariableLock lock(other, true);
  table_.Assign(&other.table_);
  limits_ = other.limits_;
}

TVariableManager& TVariableManager::operator=(const TVariableManager& other) {
  if (this == &other) return *this;
  const TVariableManager copy(other);
  TVariableLock lock(*this, true);
  table_.Assign(&copy.table_);
  limits_ = copy.limits_;
  return *this;
}

void TVariableManager::Lock(bool write) const {
  if (write || lockReads_) cs_.Acquire();
}

void TVariableManager::Unlock(bool write) const {
  if (write || lockReads_) cs_.Release();
}

void TVariableManager::Define(std::string_view name, std::string_view value) {
  TVariableLock lock(*this, true);
  table_.Put(name, value);
}

void TVariableManager::SetValue(std::string_view name, std::string_view value) {
  TVariableLock lock(*this, true);
  table_.Put(name, value);
}

std::string TVariableManager::GetValue(std::string_view name) const {
  std::string value;
  TryGetValue(name, value);
  return value;
}

bool TVariableManager::TryGetValue(std::string_view name, std::string& value) const {
  if (name.empty()) {
    value.clear();
    return false;
  }
  TVariableLock lock(*this, false);
  return table_.TryGetValue(name, value);
}

bool TVariableManager::IsDefined(std::string_view name) const {
  TVariableLock lock(*this, false);
  return table_.ContainsKey(name);
}

void TVariableManager::Clear() {
  TVariableLock lock(*this, true);
  table_.Clear();
}

int TVariableManager::ExportPairs(winlib::TStringList& list) const {
  TVariableLock lock(*this, false);
  list.BeginUpdate();
  list.Clear();
  for (auto it = table_.GetEnumerator(); it.MoveNext();) {
    list.Add(it.CurrentKey());
    list.Add(it.CurrentValue());
  }
  list.EndUpdate();
  return list.Count();
}

std::string TVariableManager::Expand(std::string_view text) const { return ExpandText(text, false); }

std::string TVariableManager::ExpandQuoted(std::string_view text) const { return ExpandText(text, true); }

// The text still to be scanned is a stack of segments: the value inserted last on top, below
// it what was left of the text it was inserted into. Scanning never returns to text already
// passed, so the result only grows at its end and each replacement costs the length of its
// value, not of the whole text. A reference may begin in one segment and end in one below.
//
// Each inserted value remembers which variable it came from and the value it was inserted
// into; a reference to a variable on that chain would expand itself again and is left alone.
std::string TVariableManager::ExpandText(std::string_view text, bool quoted) const {
  if (text.find('$') == std::string_view::npos) return std::string(text);

  struct Origin {
    std::string name;
    uint32_t hash;
    int parent;  // index into origins, -1 for the given text
    size_t depth;
  };
  struct Segment {
    std::string value;  // the inserted text; unused for the given text (origin -1)
    size_t pos;
    int origin;
  };

  const bool caseSensitive = table_.CaseSensitive();
  auto hashOf = [caseSensitive](std::string_view s) { return caseSensitive ? HashStrKey(s) : HashTextKey(s); };
  auto same = [caseSensitive](std::string_view a, std::string_view b) {
    return caseSensitive ? SameStrKey(a, b) : SameTextKey(a, b);
  };

  // Origins are only added at the end and refer only to earlier ones; those past the newest one
  // still in use are dropped, so the list stays as short as the nesting.
  std::vector<Origin> origins;
  std::vector<Segment> stack;
  stack.push_back({std::string(), 0, -1});
  auto textOf = [&](const Segment& s) -> std::string_view { return s.origin < 0 ? text : std::string_view(s.value); };

  std::string out;
  out.reserve(text.size());
  size_t replacements = 0;
  size_t inserted = 0;
  std::string name;
  std::string value;

  auto flushRest = [&] {
    while (!stack.empty()) {
      out.append(textOf(stack.back()).substr(stack.back().pos));
      stack.pop_back();
    }
  };

  for (;;) {
    // Copy plain text up to the next dollar sign.
    while (!stack.empty()) {
      Segment& s = stack.back();
      std::string_view t = textOf(s);
      size_t d = t.find('$', s.pos);
      if (d == std::string_view::npos) {
        out.append(t.substr(s.pos));
        stack.pop_back();
        continue;
      }
      out.append(t.substr(s.pos, d - s.pos));
      s.pos = d;
      break;
    }
    if (stack.empty()) break;

    // The name runs to the next dollar sign, possibly in a segment further down.
    const size_t top = stack.size() - 1;
    const int tokenOrigin = stack[top].origin;
    name.clear();
    size_t closeSeg = 0;
    size_t closePos = std::string_view::npos;
    for (size_t k = top + 1; k-- > 0;) {
      std::string_view t = textOf(stack[k]);
      size_t start = k == top ? stack[k].pos + 1 : stack[k].pos;
      size_t e = t.find('$', start);
      if (e != std::string_view::npos) {
        name.append(t.substr(start, e - start));
        closeSeg = k;
        closePos = e;
        break;
      }
      name.append(t.substr(start));
    }
    if (closePos == std::string_view::npos || name.empty()) {
      // A lone dollar sign, or two in a row: the second may open the next reference.
      out += '$';
      stack[top].pos += 1;
      continue;
    }

    bool replace = false;
    const uint32_t hash = hashOf(name);
    const size_t depth = tokenOrigin < 0 ? 0 : origins[static_cast<size_t>(tokenOrigin)].depth + 1;
    bool cycle = false;
    for (int o = tokenOrigin; o >= 0 && !cycle; o = origins[static_cast<size_t>(o)].parent) {
      const Origin& org = origins[static_cast<size_t>(o)];
      cycle = org.hash == hash && same(name, org.name);
    }
    if (!cycle && depth < limits_.maxDepth && TryGetValue(name, value)) {
      if (replacements >= limits_.maxReplacements || value.size() > limits_.maxInsertedBytes - inserted) {
        flushRest();
        break;
      }
      replace = true;
    }

    // Consume the reference: everything above the closing segment is used up.
    stack.resize(closeSeg + 1);
    if (!replace) {
      // Left as written; its closing dollar sign may open the next reference.
      out += '$';
      out += name;
      stack[closeSeg].pos = closePos;
      continue;
    }
    stack[closeSeg].pos = closePos + 1;
    ++replacements;
    inserted += value.size();
    if (quoted) {
      value.insert(value.begin(), '"');
      value += '"';
    }
    origins.resize(static_cast<size_t>(std::max(tokenOrigin, stack.back().origin) + 1));
    origins.push_back({name, hash, tokenOrigin, depth});
    stack.push_back({std::move(value), 0, static_cast<int>(origins.size() - 1)});
    value = std::string();
  }
  return out;
}

}  // namespace pkw
