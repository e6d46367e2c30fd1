// The machine facts behind the device identity: the processor id from the
// system-management service, the rest from the machine's registry.
#include <windows.h>
// After windows.h:
#include <oleauto.h>
#include <wbemidl.h>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "common/scrambled.h"
#include "platform/identity.h"
#include "platform/windows/processor_query.h"
#include "platform/windows/text_conversion.h"
#include "platform/windows/win32_handles.h"

namespace tavrin::platform {

namespace {

constexpr std::chrono::milliseconds kProcessorQueryLimit{5000};

constexpr auto kManagementNamespace = Scramble("ROOT\\CIMV2");
constexpr auto kProcessorQuery = Scramble("SELECT ProcessorId FROM Win32_Processor");
constexpr auto kProcessorIdProperty = Scramble("ProcessorId");
constexpr auto kMachineIdKey = Scramble("SOFTWARE\\Microsoft\\Cryptography");
constexpr auto kMachineIdValue = Scramble("MachineGuid");
constexpr auto kMachineNameKey = Scramble("HARDWARE\\DESCRIPTION\\System\\BIOS");
constexpr auto kVendorValue = Scramble("SystemManufacturer");
constexpr auto kProductValue = Scramble("SystemProductName");

using UniqueBstr = UniquePtr<OLECHAR, SysFreeString>;

// Leaves the apartment it entered, after every interface of the call is gone.
class ComApartment {
 public:
  ComApartment() : entered_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
  ~ComApartment() {
    if (entered_) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  bool entered() const { return entered_; }

 private:
  bool entered_;
};

class Variant {
 public:
  Variant() { VariantInit(&value_); }
  ~Variant() { VariantClear(&value_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  VARIANT* get() { return &value_; }

 private:
  VARIANT value_;
};

UniqueBstr MakeBstr(const std::string& text) {
  return UniqueBstr(SysAllocString(WideFromUtf8(text).c_str()));
}

// A text value of a machine key, read into a fixed buffer of 512 bytes and
// taken up to its first zero; empty when the key or value cannot be read.
std::string ReadMachineText(const std::string& keyPath, const std::string& valueName,
                            REGSAM extraAccess) {
  HKEY raw = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, WideFromUtf8(keyPath).c_str(), 0, KEY_READ | extraAccess,
                    &raw) != ERROR_SUCCESS) {
    return {};
  }
  const UniqueRegistryKey key(raw);
  wchar_t buffer[256] = {};
  DWORD type = 0;
  DWORD size = sizeof buffer;
  if (RegQueryValueExW(key.get(), WideFromUtf8(valueName).c_str(), nullptr, &type,
                       reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return {};
  }
  // The data need not end in a zero: never read past what was stored.
  const std::size_t stored = size / sizeof(wchar_t);
  std::wstring_view text(buffer, stored);
  text = text.substr(0, text.find(L'\0'));
  return Utf8FromWide(text);
}

}  // namespace

ProcessorQueryResult RunQueryWithTimeout(std::function<std::wstring()> query,
                                         std::chrono::milliseconds limit) {
  // Shared with the worker, which may outlive this call.
  struct State {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    std::wstring id;
  };
  auto state = std::make_shared<State>();
  try {
    std::thread([state, query = std::move(query)] {
      std::wstring id;
      try {
        id = query();
      } catch (...) {
        id.clear();
      }
      const std::lock_guard lock(state->mutex);
      state->id = std::move(id);
      state->done = true;
      state->answered.notify_all();
    }).detach();
  } catch (const std::exception&) {
    return {};  // no thread: as if the service had no answer
  }
  std::unique_lock lock(state->mutex);
  if (!state->answered.wait_for(lock, limit, [&] { return state->done; })) {
    return {.id = {}, .timedOut = true};
  }
  return {.id = state->id, .timedOut = false};
}

std::wstring QueryProcessorId() {
  const ComApartment apartment;
  if (!apartment.entered()) return {};

  IWbemLocator* raw_locator = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                              reinterpret_cast<void**>(&raw_locator)))) {
    return {};
  }
  const ComPtr<IWbemLocator> locator(raw_locator);
  const UniqueBstr name_space = MakeBstr(kManagementNamespace.Reveal());
  IWbemServices* raw_services = nullptr;
  if (!name_space || FAILED(locator->ConnectServer(name_space.get(), nullptr, nullptr, nullptr, 0,
                                                   nullptr, nullptr, &raw_services))) {
    return {};
  }
  const ComPtr<IWbemServices> services(raw_services);
  // Matters only when the service answers through a proxy; an in-process
  // service has no blanket to set, so the result is not checked.
  CoSetProxyBlanket(services.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                    RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);

  const UniqueBstr language = MakeBstr("WQL");
  const UniqueBstr query = MakeBstr(kProcessorQuery.Reveal());
  IEnumWbemClassObject* raw_rows = nullptr;
  if (!language || !query ||
      FAILED(services->ExecQuery(language.get(), query.get(),
                                 WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
                                 &raw_rows))) {
    return {};
  }
  const ComPtr<IEnumWbemClassObject> rows(raw_rows);
  IWbemClassObject* raw_row = nullptr;
  ULONG returned = 0;
  if (rows->Next(static_cast<LONG>(WBEM_INFINITE), 1, &raw_row, &returned) != WBEM_S_NO_ERROR ||
      returned != 1) {
    return {};
  }
  const ComPtr<IWbemClassObject> row(raw_row);
  Variant value;
  const std::wstring property = WideFromUtf8(kProcessorIdProperty.Reveal());
  if (FAILED(row->Get(property.c_str(), 0, value.get(), nullptr, nullptr)) ||
      V_VT(value.get()) != VT_BSTR || V_BSTR(value.get()) == nullptr) {
    return {};
  }
  return std::wstring(V_BSTR(value.get()), SysStringLen(V_BSTR(value.get())));
}

ProcessorQueryResult QueryProcessorIdWithTimeout(std::chrono::milliseconds limit) {
  return RunQueryWithTimeout(QueryProcessorId, limit);
}

Result<std::string> ReadProcessorId() {
  const ProcessorQueryResult result = QueryProcessorIdWithTimeout(kProcessorQueryLimit);
  if (result.timedOut) {
    return MakeError(ErrorCode::kTimeout, "the system did not name the processor in time");
  }
  return Utf8FromWide(result.id);
}

std::string ReadMachineFallbackId() {
  // The 64-bit view: a 32-bit build would otherwise read a redirected key.
  return ReadMachineText(kMachineIdKey.Reveal(), kMachineIdValue.Reveal(), KEY_WOW64_64KEY);
}
std::string ReadSystemVendor() {
  return ReadMachineText(kMachineNameKey.Reveal(), kVendorValue.Reveal(), 0);
}
std::string ReadProductName() {
  return ReadMachineText(kMachineNameKey.Reveal(), kProductValue.Reveal(), 0);
}

}  // namespace tavrin::platform
