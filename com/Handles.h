#pragma once
// Owners for the Win32 and COM resources we touch: each handle, string,
// variant and interface pointer has exactly one owner that frees it. Calls
// that fail inside our code throw HResultError; COM entries catch it at the
// boundary (see guardCom).
#include <windows.h>

#include <new>
#include <oaidl.h>
#include <oleauto.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace lexitally::win {

// A failed HRESULT, thrown inside our code and turned back into the HRESULT
// at the COM edge.
class HResultError : public std::runtime_error {
public:
    explicit HResultError(HRESULT hr, const std::string& what = "COM call failed")
        : std::runtime_error(what), hr_(hr) {}
    HRESULT code() const noexcept { return hr_; }

private:
    HRESULT hr_;
};

inline void throwIfFailed(HRESULT hr, const char* what = "COM call failed") {
    if (FAILED(hr)) throw HResultError(hr, what);
}

// Win32 registry and most other APIs answer a Win32 error code.
inline void throwIfWin32Error(LONG error, const char* what = "Win32 call failed") {
    if (error != ERROR_SUCCESS) throw HResultError(HRESULT_FROM_WIN32(static_cast<DWORD>(error)), what);
}

// One owner type for every handle that is closed by a single call.
template <typename Handle, typename Close, Handle Invalid = Handle{}> class UniqueHandle {
public:
    UniqueHandle() noexcept = default;
    explicit UniqueHandle(Handle h) noexcept : h_(h) {}
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& o) noexcept : h_(o.release()) {}
    UniqueHandle& operator=(UniqueHandle&& o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }
    ~UniqueHandle() { reset(); }

    Handle get() const noexcept { return h_; }
    explicit operator bool() const noexcept { return h_ != Invalid; }
    Handle release() noexcept { return std::exchange(h_, Invalid); }
    void reset(Handle h = Invalid) noexcept {
        Handle old = std::exchange(h_, h);
        if (old != Invalid) Close{}(old);
    }
    // For out-parameters: frees what is held first.
    Handle* put() noexcept {
        reset();
        return &h_;
    }

private:
    Handle h_ = Invalid;
};

struct CloseKey {
    void operator()(HKEY h) const noexcept { RegCloseKey(h); }
};
struct FreeLibraryCloser {
    void operator()(HMODULE h) const noexcept { FreeLibrary(h); }
};
struct DestroyWindowCloser {
    void operator()(HWND h) const noexcept { DestroyWindow(h); }
};
struct DeleteObjectCloser {
    void operator()(HGDIOBJ h) const noexcept { DeleteObject(h); }
};
struct DeleteDcCloser {
    void operator()(HDC h) const noexcept { DeleteDC(h); }
};
struct DestroyIconCloser {
    void operator()(HICON h) const noexcept { DestroyIcon(h); }
};
struct CloseHandleCloser {
    void operator()(HANDLE h) const noexcept { CloseHandle(h); }
};
struct LocalFreeCloser {
    void operator()(void* p) const noexcept { LocalFree(p); }
};

using unique_hkey = UniqueHandle<HKEY, CloseKey>;
using unique_hmodule = UniqueHandle<HMODULE, FreeLibraryCloser>;
using unique_hwnd = UniqueHandle<HWND, DestroyWindowCloser>;
using unique_hgdiobj = UniqueHandle<HGDIOBJ, DeleteObjectCloser>;
using unique_hfont = UniqueHandle<HFONT, DeleteObjectCloser>;
using unique_hbrush = UniqueHandle<HBRUSH, DeleteObjectCloser>;
using unique_hbitmap = UniqueHandle<HBITMAP, DeleteObjectCloser>;
using unique_hdc = UniqueHandle<HDC, DeleteDcCloser>; // CreateCompatibleDC / CreateDC
using unique_hicon = UniqueHandle<HICON, DestroyIconCloser>;
using unique_handle = UniqueHandle<HANDLE, CloseHandleCloser>; // events, threads, files
// Text the system allocated for us (FormatMessage).
using unique_local_text = UniqueHandle<wchar_t*, LocalFreeCloser>;

// A DC from GetDC, given back with ReleaseDC to its window.
class unique_window_dc {
public:
    unique_window_dc() noexcept = default;
    explicit unique_window_dc(HWND hwnd) noexcept : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
    unique_window_dc(const unique_window_dc&) = delete;
    unique_window_dc& operator=(const unique_window_dc&) = delete;
    unique_window_dc(unique_window_dc&& o) noexcept
        : hwnd_(std::exchange(o.hwnd_, nullptr)), dc_(std::exchange(o.dc_, nullptr)) {}
    unique_window_dc& operator=(unique_window_dc&& o) noexcept {
        if (this != &o) {
            reset();
            hwnd_ = std::exchange(o.hwnd_, nullptr);
            dc_ = std::exchange(o.dc_, nullptr);
        }
        return *this;
    }
    ~unique_window_dc() { reset(); }
    HDC get() const noexcept { return dc_; }
    explicit operator bool() const noexcept { return dc_ != nullptr; }
    void reset() noexcept {
        if (dc_) ReleaseDC(hwnd_, dc_);
        dc_ = nullptr;
        hwnd_ = nullptr;
    }

private:
    HWND hwnd_ = nullptr;
    HDC dc_ = nullptr;
};

// Puts an object into a DC and puts the old one back when it goes.
class select_object_scope {
public:
    select_object_scope(HDC dc, HGDIOBJ obj) noexcept : dc_(dc), old_(SelectObject(dc, obj)) {}
    select_object_scope(const select_object_scope&) = delete;
    select_object_scope& operator=(const select_object_scope&) = delete;
    ~select_object_scope() {
        if (old_ && old_ != HGDI_ERROR) SelectObject(dc_, old_);
    }

private:
    HDC dc_;
    HGDIOBJ old_;
};

class unique_bstr {
public:
    unique_bstr() noexcept = default;
    explicit unique_bstr(BSTR b) noexcept : b_(b) {}
    // Copies the text; throws on allocation failure.
    explicit unique_bstr(const wchar_t* text) : unique_bstr(text, text ? static_cast<UINT>(wcslen(text)) : 0) {}
    unique_bstr(const wchar_t* text, UINT length) : b_(SysAllocStringLen(text, length)) {
        if (!b_) throw HResultError(E_OUTOFMEMORY, "out of memory");
    }
    explicit unique_bstr(const std::wstring& text) : unique_bstr(text.data(), static_cast<UINT>(text.size())) {}
    unique_bstr(const unique_bstr&) = delete;
    unique_bstr& operator=(const unique_bstr&) = delete;
    unique_bstr(unique_bstr&& o) noexcept : b_(o.release()) {}
    unique_bstr& operator=(unique_bstr&& o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }
    ~unique_bstr() { reset(); }

    BSTR get() const noexcept { return b_; }
    BSTR release() noexcept { return std::exchange(b_, nullptr); }
    void reset(BSTR b = nullptr) noexcept {
        BSTR old = std::exchange(b_, b);
        if (old) SysFreeString(old);
    }
    BSTR* put() noexcept {
        reset();
        return &b_;
    }
    // A null BSTR is the empty string.
    UINT length() const noexcept { return SysStringLen(b_); }
    std::wstring str() const { return b_ ? std::wstring(b_, SysStringLen(b_)) : std::wstring(); }

private:
    BSTR b_ = nullptr;
};

class unique_variant {
public:
    unique_variant() noexcept { VariantInit(&v_); }
    unique_variant(const unique_variant&) = delete;
    unique_variant& operator=(const unique_variant&) = delete;
    unique_variant(unique_variant&& o) noexcept {
        v_ = o.v_;
        VariantInit(&o.v_);
    }
    unique_variant& operator=(unique_variant&& o) noexcept {
        if (this != &o) {
            reset();
            v_ = o.v_;
            VariantInit(&o.v_);
        }
        return *this;
    }
    ~unique_variant() { reset(); }

    VARIANT* get() noexcept { return &v_; }
    const VARIANT* get() const noexcept { return &v_; }
    VARIANT* operator->() noexcept { return &v_; }
    const VARIANT* operator->() const noexcept { return &v_; }
    void reset() noexcept {
        VariantClear(&v_);
        VariantInit(&v_);
    }
    VARIANT* put() noexcept {
        reset();
        return &v_;
    }
    // Hands the value over to a caller's VARIANT (which must be empty).
    void release(VARIANT* out) noexcept {
        *out = v_;
        VariantInit(&v_);
    }
    // Copies from a VARIANT it doesn't own.
    static unique_variant copyOf(const VARIANT& from) {
        unique_variant v;
        throwIfFailed(VariantCopy(&v.v_, const_cast<VARIANT*>(&from)), "VariantCopy failed");
        return v;
    }

private:
    VARIANT v_;
};

class unique_safearray {
public:
    unique_safearray() noexcept = default;
    explicit unique_safearray(SAFEARRAY* a) noexcept : a_(a) {}
    unique_safearray(const unique_safearray&) = delete;
    unique_safearray& operator=(const unique_safearray&) = delete;
    unique_safearray(unique_safearray&& o) noexcept : a_(o.release()) {}
    unique_safearray& operator=(unique_safearray&& o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }
    ~unique_safearray() { reset(); }

    SAFEARRAY* get() const noexcept { return a_; }
    explicit operator bool() const noexcept { return a_ != nullptr; }
    SAFEARRAY* release() noexcept { return std::exchange(a_, nullptr); }
    void reset(SAFEARRAY* a = nullptr) noexcept {
        SAFEARRAY* old = std::exchange(a_, a);
        if (old) SafeArrayDestroy(old);
    }
    SAFEARRAY** put() noexcept {
        reset();
        return &a_;
    }

private:
    SAFEARRAY* a_ = nullptr;
};

// An owning interface pointer.
template <typename T> class com_ptr {
public:
    com_ptr() noexcept = default;
    com_ptr(std::nullptr_t) noexcept {}
    // Takes a new reference of its own.
    explicit com_ptr(T* p) noexcept : p_(p) {
        if (p_) p_->AddRef();
    }
    com_ptr(const com_ptr& o) noexcept : com_ptr(o.p_) {}
    com_ptr& operator=(const com_ptr& o) noexcept {
        com_ptr(o).swap(*this);
        return *this;
    }
    com_ptr(com_ptr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    com_ptr& operator=(com_ptr&& o) noexcept {
        com_ptr(std::move(o)).swap(*this);
        return *this;
    }
    ~com_ptr() { reset(); }

    // Takes over a reference the caller already holds.
    static com_ptr attach(T* p) noexcept {
        com_ptr c;
        c.p_ = p;
        return c;
    }
    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    T* detach() noexcept { return std::exchange(p_, nullptr); }
    void reset() noexcept {
        if (T* old = std::exchange(p_, nullptr)) old->Release();
    }
    void swap(com_ptr& o) noexcept { std::swap(p_, o.p_); }
    T** put() noexcept {
        reset();
        return &p_;
    }
    void** put_void() noexcept { return reinterpret_cast<void**>(put()); }
    // Hands out a new reference, as COM out-parameters want it.
    T* copy() const noexcept {
        if (p_) p_->AddRef();
        return p_;
    }

    // QueryInterface; null when the object doesn't have it.
    template <typename U> com_ptr<U> query(REFIID iid) const noexcept {
        com_ptr<U> out;
        if (p_) p_->QueryInterface(iid, out.put_void());
        return out;
    }
    template <typename U> com_ptr<U> query() const noexcept { return query<U>(__uuidof(U)); }

private:
    T* p_ = nullptr;
};

// Creates a COM error object with a description the caller (VBA, VBScript)
// shows, and returns hr so an entry can `return setErrorInfo(...)`.
inline HRESULT setErrorInfo(HRESULT hr, const wchar_t* description, const wchar_t* source = L"Lexitally") noexcept {
    com_ptr<ICreateErrorInfo> create;
    if (SUCCEEDED(CreateErrorInfo(create.put()))) {
        create->SetDescription(const_cast<LPOLESTR>(description));
        create->SetSource(const_cast<LPOLESTR>(source));
        com_ptr<IErrorInfo> info = create.template query<IErrorInfo>();
        if (info) SetErrorInfo(0, info.get());
    }
    return hr;
}

// The portable code's UTF-16 and Windows' wide text are the same units.
inline std::wstring wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }
inline std::u16string utf16(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }

// Text between UTF-8 (our portable code) and UTF-16 (Windows).
inline std::wstring widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

inline std::string narrow(const std::wstring& text) {
    if (text.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Sets the error description, and the source when it isn't ours, from UTF-8
// text; never throws.
inline HRESULT describeError(HRESULT hr, const char* what, const std::string& source = {}) noexcept {
    try {
        if (source.empty()) return setErrorInfo(hr, widen(what).c_str());
        return setErrorInfo(hr, widen(what).c_str(), widen(source).c_str());
    } catch (...) {
        return hr;
    }
}

// The one try around every COM entry: whatever is thrown inside becomes an
// HRESULT (with an error description where we have one).
template <typename Body> HRESULT guardCom(Body&& body) noexcept {
    try {
        return body();
    } catch (const HResultError& e) {
        return describeError(e.code(), e.what());
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const std::exception& e) {
        return describeError(E_FAIL, e.what());
    } catch (...) {
        return E_UNEXPECTED;
    }
}

} // namespace lexitally::win
