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
// Each segment lies inside the ones below it. A reference that lies wholly inside inserted
// values, to a variable one of them came from, would expand that variable inside itself again
// and is left alone. One that reaches past the end of a value into the text after it is read
// as it stands: it always uses up text that was there before, so it cannot repeat forever.
std::string TVariableManager::ExpandText(std::string_view text, bool quoted) const {
  if (text.find('$') == std::string_view::npos) return std::string(text);

  struct Segment {
    std::string value;  // the inserted text; unused for the given text (segment 0)
    size_t pos;
    std::string name;  // the variable the value came from
    uint32_t hash;
  };

  const bool caseSensitive = table_.CaseSensitive();
  auto hashOf = [caseSensitive](std::string_view s) { return caseSensitive ? HashStrKey(s) : HashTextKey(s); };
  auto same = [caseSensitive](std::string_view a, std::string_view b) {
    return caseSensitive ? SameStrKey(a, b) : SameTextKey(a, b);
  };

  std::vector<Segment> stack;
  stack.push_back({std::string(), 0, std::string(), 0});
  auto textOf = [&](size_t k) -> std::string_view { return k == 0 ? text : std::string_view(stack[k].value); };

  std::string out;
  out.reserve(text.size());
  size_t replacements = 0;
  size_t inserted = 0;
  std::string name;
  std::string value;

  auto flushRest = [&] {
    while (!stack.empty()) {
      out.append(textOf(stack.size() - 1).substr(stack.back().pos));
      stack.pop_back();
    }
  };

  for (;;) {
    // Copy plain text up to the next dollar sign.
    while (!stack.empty()) {
      Segment& s = stack.back();
      std::string_view t = textOf(stack.size() - 1);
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
    name.clear();
    size_t closeSeg = 0;
    size_t closePos = std::string_view::npos;
    for (size_t k = top + 1; k-- > 0;) {
      std::string_view t = textOf(k);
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

    // The values that hold the whole reference are the closing segment and those below it.
    bool replace = false;
    const uint32_t hash = hashOf(name);
    bool cycle = false;
    for (size_t k = 1; k <= closeSeg && !cycle; ++k) cycle = stack[k].hash == hash && same(name, stack[k].name);
    if (!cycle && closeSeg < limits_.maxDepth && TryGetValue(name, value)) {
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
    stack.push_back({std::move(value), 0, name, hash});
    value = std::string();
  }
  return out;
}

}  // namespace pkw
