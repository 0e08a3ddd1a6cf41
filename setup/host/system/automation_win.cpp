/*
 * Wraps IDispatch objects as IAutomationObject and converts values between AutomationValue and
 * VARIANT in both directions. CreateObject makes a COM apartment and the first DispatchObject, and
 * every object or enumerator later reached from results holds the same shared_ptr to that
 * apartment. Each call resolves the member's DISPID by name, converts the arguments with
 * ToVariant, calls Invoke and converts the result with FromVariant, which turns returned
 * interfaces into further DispatchObjects.
 */
#include "system/automation_win.h"

#include <windows.h>
#include <oleauto.h>

#include <memory>
#include <string>

#include "win32/com.h"

namespace pkw {

namespace {

using Apartment = std::shared_ptr<winlib::ComApartment>;

using Variant = winlib::unique_variant;

// Throws AutomationError carrying hr and the text with the code appended as eight upper-case hex
// digits, for example what + " (0x80004005)" for E_FAIL.
[[noreturn]] void Fail(HRESULT hr, const std::string& what) {
  char code[16];
  wsprintfA(code, " (0x%08lX)", static_cast<unsigned long>(hr));
  throw AutomationError(static_cast<int32_t>(hr), what + code);
}

// Only failure codes throw; success codes such as S_FALSE return normally, which
// VariantEnumerator::Next relies on.
void Check(HRESULT hr, const std::string& what) {
  if (FAILED(hr)) Fail(hr, what);
}

class DispatchObject;
AutomationValue FromVariant(const Apartment& apartment, const VARIANT& v);
void ToVariant(const AutomationValue& value, VARIANT& v);

class DispatchObject : public IAutomationObject {
 public:
  // The AddRef gives this object a reference of its own, so the caller's pointer (a VARIANT member
  // or a local ComPtr) is still released by its owner.
  DispatchObject(Apartment apartment, IDispatch* dispatch) : apartment_(std::move(apartment)) {
    dispatch->AddRef();
    dispatch_.reset(dispatch);
  }
  IDispatch* get() const { return dispatch_.get(); }

  AutomationValue Invoke(std::string_view method, const AutomationValue::Array& args) override {
    // Both flags are passed, so a name that is a property rather than a method can be read this
    // way too.
    return Call(method, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, false);
  }
  AutomationValue GetProperty(std::string_view name) override { return Call(name, DISPATCH_PROPERTYGET, {}, false); }
  void PutProperty(std::string_view name, const AutomationValue& value) override {
    // A put passes the value as the single argument named DISPID_PROPERTYPUT and asks for no
    // result.
    Call(name, DISPATCH_PROPERTYPUT, {value}, true);
  }
  std::unique_ptr<IAutomationEnumerator> Enumerate() override;

 private:
  // The name is resolved again on every call, with no cache; an unknown name throws "no member"
  // plus the name.
  DISPID Id(std::string_view name) {
    std::wstring wide = winlib::AnsiToWide(name);
    LPOLESTR names[] = {wide.data()};
    DISPID id = DISPID_UNKNOWN;
    Check(dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), "no member " + std::string(name));
    return id;
  }

  // The member called with the arguments in order (DISPPARAMS holds them last first).
  AutomationValue CallId(DISPID id, const std::string& name, WORD flags, const AutomationValue::Array& args, bool put) {
    // Each argument lands in an owning Variant that clears it when params goes; with args a, b, c,
    // a goes to params[2] and c to params[0].
    std::unique_ptr<Variant[]> params(new Variant[args.size()]);
    for (size_t k = 0; k < args.size(); ++k) ToVariant(args[k], params[args.size() - 1 - k].get());
    // The owning wrapper must be exactly a VARIANT's size for the array to be handed to Invoke as
    // VARIANTs.
    static_assert(sizeof(Variant) == sizeof(VARIANT));
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS dp{};
    dp.rgvarg = args.empty() ? nullptr : &params[0].get();
    dp.cArgs = static_cast<UINT>(args.size());
    if (put) {
      dp.rgdispidNamedArgs = &named;
      dp.cNamedArgs = 1;
    }
    Variant result;
    EXCEPINFO error{};
    UINT badArg = 0;
    const HRESULT hr = dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &dp, put ? nullptr : &result.get(),
                                         &error, &badArg);
    if (hr == DISP_E_EXCEPTION) {
      // The three BSTRs of EXCEPINFO belong to the caller; wrapping them frees them even though
      // Fail throws.
      const winlib::unique_bstr ownedSource(error.bstrSource), ownedDescription(error.bstrDescription),
          ownedHelpFile(error.bstrHelpFile);
      const std::string description = error.bstrDescription ? winlib::WideToAnsi(error.bstrDescription) : "";
      // The object's own scode is preferred; hr stands in when it is zero.
      const HRESULT code = error.scode ? error.scode : hr;
      Fail(code, name + ": " + description);
    }
    Check(hr, name);
    return FromVariant(apartment_, result.get());
  }

  AutomationValue Call(std::string_view name, WORD flags, const AutomationValue::Array& args, bool put) {
    return CallId(Id(name), std::string(name), flags, args, put);
  }

  Apartment apartment_;  // outlives the interface
  winlib::ComPtr<IDispatch> dispatch_;
};

class VariantEnumerator : public IAutomationEnumerator {
 public:
  VariantEnumerator(Apartment apartment, winlib::ComPtr<IEnumVARIANT> items)
      : apartment_(std::move(apartment)), items_(std::move(items)) {}
  // S_FALSE passes Check and, like fetching nothing, ends the enumeration with nullopt.
  std::optional<AutomationValue> Next() override {
    Variant item;
    ULONG fetched = 0;
    const HRESULT hr = items_->Next(1, &item.get(), &fetched);
    Check(hr, "next element");
    if (hr != S_OK || fetched != 1) return std::nullopt;
    return FromVariant(apartment_, item.get());
  }

 private:
  Apartment apartment_;
  winlib::ComPtr<IEnumVARIANT> items_;
};

// The enumerator comes from _NewEnum with no arguments; a dispatch pointer is accepted as an
// IUnknown and must answer IEnumVARIANT.
std::unique_ptr<IAutomationEnumerator> DispatchObject::Enumerate() {
  Variant result;
  DISPPARAMS none{};
  const HRESULT hr = dispatch_->Invoke(DISPID_NEWENUM, IID_NULL, LOCALE_USER_DEFAULT,
                                       DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, &result.get(), nullptr, nullptr);
  Check(hr, "_NewEnum");
  IUnknown* unknown = result.get().vt == VT_UNKNOWN || result.get().vt == VT_DISPATCH ? result.get().punkVal : nullptr;
  if (!unknown) Fail(E_NOINTERFACE, "_NewEnum gave no enumerator");
  winlib::ComPtr<IEnumVARIANT> items;
  Check(unknown->QueryInterface(IID_IEnumVARIANT, items.put_void()), "_NewEnum gave no IEnumVARIANT");
  return std::make_unique<VariantEnumerator>(apartment_, std::move(items));
}

// A null array gives an empty list; bounds may start anywhere, so low 1 and high 3 give three
// items, and high below low gives none.
AutomationValue::Array FromSafeArray(const Apartment& apartment, SAFEARRAY* array) {
  if (!array) return {};
  if (SafeArrayGetDim(array) != 1) Fail(DISP_E_TYPEMISMATCH, "an array of more than one dimension");
  LONG low = 0, high = -1;
  Check(SafeArrayGetLBound(array, 1, &low), "array bounds");
  Check(SafeArrayGetUBound(array, 1, &high), "array bounds");
  AutomationValue::Array items;
  for (LONG k = low; k <= high; ++k) {
    Variant item;
    Check(SafeArrayGetElement(array, &k, &item.get()), "array element");
    items.push_back(FromVariant(apartment, item.get()));
  }
  return items;
}

// Integer types up to 16 bits and the 32-bit signed ones become int32_t; VT_EMPTY and VT_NULL
// become an empty value.
AutomationValue FromVariant(const Apartment& apartment, const VARIANT& v) {
  switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return {};
    case VT_BOOL:
      return v.boolVal != VARIANT_FALSE;
    case VT_I1:
      return static_cast<int32_t>(v.cVal);
    case VT_I2:
      return static_cast<int32_t>(v.iVal);
    case VT_I4:
      return static_cast<int32_t>(v.lVal);
    case VT_INT:
      return static_cast<int32_t>(v.intVal);
    case VT_UI1:
      return static_cast<int32_t>(v.bVal);
    case VT_UI2:
      return static_cast<int32_t>(v.uiVal);
    case VT_BSTR:
      // The BSTR's stored length is used rather than a terminator; a null BSTR gives an empty
      // text.
      return v.bstrVal ? winlib::WideToAnsi(std::wstring_view(v.bstrVal, SysStringLen(v.bstrVal))) : std::string();
    case VT_DISPATCH:
      if (!v.pdispVal) return {};
      return AutomationObject(std::make_shared<DispatchObject>(apartment, v.pdispVal));
    // A null interface, or one without IDispatch, becomes an empty value rather than an error.
    case VT_UNKNOWN: {
      winlib::ComPtr<IDispatch> dispatch;
      if (!v.punkVal || FAILED(v.punkVal->QueryInterface(IID_IDispatch, dispatch.put_void()))) return {};
      return AutomationObject(std::make_shared<DispatchObject>(apartment, dispatch.get()));
    }
    case VT_ARRAY | VT_VARIANT:
      return FromSafeArray(apartment, v.parray);
    case VT_BYREF | VT_VARIANT:
      return v.pvarVal ? FromVariant(apartment, *v.pvarVal) : AutomationValue();
    // Any other type, VT_UI4 included, is turned into a BSTR and read as text; one that does not
    // convert throws with its vt number.
    default: {
      // Wider numbers, dates and currency as the text the system writes for them.
      Variant text;
      Check(VariantChangeType(&text.get(), const_cast<VARIANT*>(&v), 0, VT_BSTR),
            "a value of type " + std::to_string(v.vt));
      return FromVariant(apartment, text.get());
    }
  }
}

void ToVariant(const AutomationValue& value, VARIANT& v) {
  // Initialising first means an alternative not handled below leaves v as VT_EMPTY.
  VariantInit(&v);
  if (const auto* b = std::get_if<bool>(&value.value)) {
    v.vt = VT_BOOL;
    v.boolVal = *b ? VARIANT_TRUE : VARIANT_FALSE;
  } else if (const auto* n = std::get_if<int32_t>(&value.value)) {
    v.vt = VT_I4;
    v.lVal = *n;
  } else if (const auto* s = std::get_if<std::string>(&value.value)) {
    const std::wstring wide = winlib::AnsiToWide(*s);
    v.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    if (!v.bstrVal) Fail(E_OUTOFMEMORY, "text");
    v.vt = VT_BSTR;
  } else if (const auto* a = std::get_if<AutomationValue::Array>(&value.value)) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(a->size()));
    if (!array) Fail(E_OUTOFMEMORY, "array");
    v.vt = VT_ARRAY | VT_VARIANT;
    v.parray = array;  // freed by the caller's VariantClear from here on
    // Each item passes through its own owning Variant; SafeArrayPutElement stores a copy, and the
    // Variant clears the original.
    for (LONG k = 0; k < static_cast<LONG>(a->size()); ++k) {
      Variant item;
      ToVariant((*a)[static_cast<size_t>(k)], item.get());
      Check(SafeArrayPutElement(array, &k, &item.get()), "array element");
    }
  } else if (const auto* o = std::get_if<AutomationObject>(&value.value)) {
    // Only objects made in this file can travel back into COM; the added reference belongs to v.
    const auto* object = dynamic_cast<const DispatchObject*>(o->get());
    if (!object) Fail(DISP_E_TYPEMISMATCH, "an object of another kind");
    v.vt = VT_DISPATCH;
    v.pdispVal = object->get();
    v.pdispVal->AddRef();
  }
}

}  // namespace

AutomationObject WinAutomation::CreateObject(std::string_view progId) {
  // Every created object gets an apartment of its own, shared with everything reached from it; if
  // a step below throws, the apartment goes with it.
  auto apartment = std::make_shared<winlib::ComApartment>();
  CLSID clsid{};
  Check(CLSIDFromProgID(winlib::AnsiToWide(progId).c_str(), &clsid), "no class \"" + std::string(progId) + "\"");
  winlib::ComPtr<IDispatch> dispatch;
  Check(
      CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch, dispatch.put_void()),
      "\"" + std::string(progId) + "\" not created");
  return std::make_shared<DispatchObject>(std::move(apartment), dispatch.get());
}

}  // namespace pkw
