#pragma once

#include <objbase.h>

#include <atomic>
#include <functional>

namespace ov::desktop::win32 {

// A COM callback object of one of the WebView2 handler interfaces (IUnknown and an Invoke of
// two arguments) that runs `work`. Made with one reference, which the maker gives up with
// Release() once it has handed the object over.
template <class Interface, class A, class B>
class ComHandler final : public Interface {
 public:
  ComHandler(const GUID& iid, std::function<HRESULT(A, B)> work) : iid_(iid), work_(std::move(work)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(A a, B b) override { return work_(a, b); }

 private:
  const GUID iid_;
  std::function<HRESULT(A, B)> work_;
  std::atomic<ULONG> references_{1};
};

}  // namespace ov::desktop::win32
