// The "(Un)Install MSI Setup" plug-in: removes an installed product silently through msi.dll.
// Input: the product code or the upgrade code, then optionally a comma and the name of the
// variable that receives the result (MSIRESULT when none): Windows Installer's answer as a
// number, 0 when every product was removed, 1605 when no product has that code. The setup hands
// the input over as written: references to its variables ("$PRODUCTCODE$") are expanded here.
#include <windows.h>
// After windows.h, whose types it uses.
#include <msi.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "portable/string_list.h"
#include "win32/ansi_case_win.h"
#include "win32/handle.h"

namespace {

using ProgressCallback = int32_t(WINAPI*)(int32_t position, const char* text);

struct Msi {
  decltype(&::MsiSetInternalUI) SetInternalUI = nullptr;
  decltype(&::MsiConfigureProductA) ConfigureProductA = nullptr;
  decltype(&::MsiEnumRelatedProductsA) EnumRelatedProductsA = nullptr;
};

std::string Output;  // kept from the length call for the buffer call

template <typename F>
bool Bind(HMODULE dll, F& fn, const char* name) {
  fn = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
  return fn != nullptr;
}

UINT RemoveProduct(const Msi& msi, const std::string& code) {
  return msi.ConfigureProductA(code.c_str(), INSTALLLEVEL_DEFAULT, INSTALLSTATE_ABSENT);
}

// A product code is removed as it is; an unknown one is taken for an upgrade code and every
// related product is removed.
UINT Remove(const Msi& msi, const std::string& code) {
  const UINT direct = RemoveProduct(msi, code);
  if (direct != ERROR_UNKNOWN_PRODUCT) return direct;
  std::vector<std::string> related;
  char product[39];
  for (DWORD k = 0; msi.EnumRelatedProductsA(code.c_str(), 0, k, product) == ERROR_SUCCESS; ++k)
    related.push_back(product);
  if (related.empty()) return ERROR_UNKNOWN_PRODUCT;
  UINT result = ERROR_SUCCESS;
  for (const std::string& one : related)
    if (const UINT r = RemoveProduct(msi, one); r != ERROR_SUCCESS) result = r;
  return result;
}

UINT RemoveByMsi(const std::string& code) {
  // By full path from the system folder, never from a folder others may write to.
  char system[MAX_PATH];
  const UINT length = GetSystemDirectoryA(system, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return ERROR_FUNCTION_FAILED;
  const winlib::unique_hmodule library(LoadLibraryA((std::string(system) + "\\msi.dll").c_str()));
  if (!library) return ERROR_FUNCTION_FAILED;
  Msi msi;
  UINT result = ERROR_FUNCTION_FAILED;
  if (Bind(library.get(), msi.SetInternalUI, "MsiSetInternalUI") &&
      Bind(library.get(), msi.ConfigureProductA, "MsiConfigureProductA") &&
      Bind(library.get(), msi.EnumRelatedProductsA, "MsiEnumRelatedProductsA")) {
    const INSTALLUILEVEL before = msi.SetInternalUI(INSTALLUILEVEL_NONE, nullptr);
    result = Remove(msi, code);
    msi.SetInternalUI(before, nullptr);
  }
  return result;
}

// The value of the variable named (in any letter case) in the name/value pairs; nullptr when none.
const std::string* VariableValue(const winlib::TStringList& pairs, std::string_view name) {
  for (int k = 0; k + 1 < pairs.Count(); k += 2)
    if (winlib::AnsiSameText(pairs[k], name)) return &pairs[k + 1];
  return nullptr;
}

// Every "$NAME$" of a defined variable replaced by its value, once: a value is not scanned again.
// A reference to an undefined name stays as it is.
std::string ExpandReferences(std::string_view text, const winlib::TStringList& pairs) {
  std::string out;
  size_t p = 0;
  while (p < text.size()) {
    const size_t open = text.find('$', p);
    const size_t close = open == std::string_view::npos ? open : text.find('$', open + 1);
    if (close == std::string_view::npos) break;
    const std::string* value = VariableValue(pairs, text.substr(open + 1, close - open - 1));
    out.append(text.substr(p, open - p));
    if (value) {
      out += *value;
      p = close + 1;
    } else {
      out += '$';
      p = open + 1;
    }
  }
  out.append(text.substr(p));
  return out;
}

std::string Work(const char* variables, const char* input, ProgressCallback progress) {
  winlib::TStringList pairs;
  pairs.SetCommaText(variables);
  winlib::TStringList args;
  args.SetCommaText(ExpandReferences(input, pairs));
  const std::string code = args.Count() > 0 ? args[0] : std::string();
  const std::string name = args.Count() > 1 && !args[1].empty() ? args[1] : std::string("MSIRESULT");
  progress(0, "Removing the older version");
  const UINT result = RemoveByMsi(code);
  progress(100, "Removing the older version");
  for (int k = 0; k + 1 < pairs.Count(); k += 2) {
    if (pairs[k] != name) continue;
    pairs.Delete(k);
    pairs.Delete(k);
    break;
  }
  pairs.Add(name);
  pairs.Add(std::to_string(result));
  return pairs.CommaText();
}

}  // namespace

extern "C" __declspec(dllexport) int32_t WINAPI RunTimeExecute(std::uintptr_t, const char* variables, const char* input,
                                                               ProgressCallback progress, int32_t*, char* buffer) {
  if (!buffer) {
    // Variable names compare as the setup compares them: by the system code page's letter case.
    static const bool systemCase = (winlib::UseSystemAnsiCase(), true);
    (void)systemCase;
    Output = Work(variables, input, progress);
    return static_cast<int32_t>(Output.size());
  }
  std::memcpy(buffer, Output.c_str(), Output.size() + 1);
  return static_cast<int32_t>(Output.size());
}
