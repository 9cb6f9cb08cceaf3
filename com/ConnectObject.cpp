#include "com/ConnectObject.h"

#include "com/ComEntry.h"
#include "com/TextFile.h"

#include "addin/AddinState.h"
#include "host/com/ComHost.h"
#include "host/com/VariantConvert.h"

namespace lexitally::com {

namespace {

template <typename T> void clearOut(T** out) {
    if (out) *out = nullptr;
}

} // namespace

ConnectObject::ConnectObject() { objectCreated(); }

ConnectObject::~ConnectObject() { objectDestroyed(); }

addin::Connect& ConnectObject::connect() {
    if (!connect_) connect_.emplace(addinState());
    return *connect_;
}

HRESULT ConnectObject::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, __uuidof(_Connect)))
        *out = static_cast<_Connect*>(this);
    else if (IsEqualIID(iid, __uuidof(IDTExtensibility2)))
        *out = static_cast<IDTExtensibility2*>(this);
    else if (IsEqualIID(iid, __uuidof(IRibbonExtensibility)))
        *out = static_cast<IRibbonExtensibility*>(this);
    else if (IsEqualIID(iid, IID_ISupportErrorInfo))
        *out = static_cast<ISupportErrorInfo*>(this);
    else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG ConnectObject::AddRef() { return ++references_; }

ULONG ConnectObject::Release() {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

HRESULT ConnectObject::InterfaceSupportsErrorInfo(REFIID iid) {
    return IsEqualIID(iid, __uuidof(_Connect)) || IsEqualIID(iid, __uuidof(IDTExtensibility2)) ||
                   IsEqualIID(iid, __uuidof(IRibbonExtensibility))
               ? S_OK
               : S_FALSE;
}

// The connection events never fail towards Excel: the add-in swallows its
// own failures step by step, and whatever is left is swallowed here.
HRESULT ConnectObject::OnConnection(IDispatch* Application, ext_ConnectMode ConnectMode, IDispatch*, SAFEARRAY**) {
    comEntry([&] {
        std::shared_ptr<host::Application> application;
        // A host that isn't Excel leaves xlApp empty; the add-in stays loaded.
        try {
            if (Application) application = host::com::wrapApplication(Application);
        } catch (...) {
        }
        connect().OnConnection(std::move(application), static_cast<int>(ConnectMode));
        return S_OK;
    });
    return S_OK;
}

HRESULT ConnectObject::OnDisconnection(ext_DisconnectMode RemoveMode, SAFEARRAY**) {
    comEntry([&] {
        connect().OnDisconnection(static_cast<int>(RemoveMode));
        return S_OK;
    });
    return S_OK;
}

HRESULT ConnectObject::OnAddInsUpdate(SAFEARRAY**) { return S_OK; }
HRESULT ConnectObject::OnStartupComplete(SAFEARRAY**) { return S_OK; }
HRESULT ConnectObject::OnBeginShutdown(SAFEARRAY**) { return S_OK; }

HRESULT ConnectObject::GetCustomUI(BSTR, BSTR* RibbonXml) {
    if (!RibbonXml) return E_POINTER;
    *RibbonXml = nullptr;
    return comEntry([&] {
        // Every Ribbon gets the same XML, read afresh from beside the DLL.
        *RibbonXml = win::unique_bstr(readTextFile(moduleFolder() + L"\\LXT2.xml")).release();
        return S_OK;
    });
}

HRESULT ConnectObject::get_myRibbon(IRibbonUI** myRibbon) {
    if (!myRibbon) return E_POINTER;
    *myRibbon = myRibbon_.copy();
    return S_OK;
}

HRESULT ConnectObject::putref_myRibbon(IRibbonUI* myRibbon) {
    myRibbon_ = win::com_ptr<IRibbonUI>(myRibbon);
    return S_OK;
}

HRESULT ConnectObject::OnRibbonLoad(IRibbonUI* ribbon) {
    myRibbon_ = win::com_ptr<IRibbonUI>(ribbon);
    return S_OK;
}

HRESULT ConnectObject::WordCount(IDispatch* text, VARIANT* result) {
    if (!result) return E_POINTER;
    VariantInit(result);
    return comEntry([&] {
        if (!text) host::raise(host::errors::objectNotSet);
        auto range = host::com::wrapRange(text);
        if (!range) host::raise(host::errors::typeMismatch);
        host::com::toVariant(connect().WordCount(*range)).release(result);
        return S_OK;
    });
}

HRESULT ConnectObject::callWordCount() {
    return comEntry([&] {
        connect().callWordCount();
        return S_OK;
    });
}

HRESULT ConnectObject::btnCountActiveSheet_Click(IRibbonControl*) {
    return comEntry([&] {
        connect().btnCountActiveSheet_Click();
        return S_OK;
    });
}

HRESULT ConnectObject::btnCountAllSheets_Click(IRibbonControl*) {
    return comEntry([&] {
        connect().btnCountAllSheets_Click();
        return S_OK;
    });
}

HRESULT ConnectObject::btnCountSelectedCells_Click(IRibbonControl*) {
    return comEntry([&] {
        connect().btnCountSelectedCells_Click();
        return S_OK;
    });
}

// Members whose behaviour arrives with later changes: a clear failure, never
// a silent success.
HRESULT ConnectObject::FileExists(BSTR, VARIANT_BOOL* result) {
    if (result) *result = VARIANT_FALSE;
    return notImplemented();
}
HRESULT ConnectObject::LoadDataIntoFile(short, BSTR) { return notImplemented(); }
HRESULT ConnectObject::GetContent(IRibbonControl*, BSTR* result) {
    clearOut(result);
    return notImplemented();
}
HRESULT ConnectObject::setDefaultLanguage(IRibbonControl*, BSTR* result) {
    clearOut(result);
    return notImplemented();
}
HRESULT ConnectObject::chkLangAvailableOrNot(IRibbonControl*, VARIANT_BOOL* result) {
    if (result) *result = VARIANT_FALSE;
    return notImplemented();
}
HRESULT ConnectObject::setDefaultLanguageImage(IRibbonControl*, IPictureDisp** result) {
    clearOut(result);
    return notImplemented();
}
HRESULT ConnectObject::setDefImageOnButton(IRibbonControl*, IPictureDisp** result) {
    clearOut(result);
    return notImplemented();
}
HRESULT ConnectObject::chkPressed(IRibbonControl*, VARIANT_BOOL* result) {
    if (result) *result = VARIANT_FALSE;
    return notImplemented();
}
HRESULT ConnectObject::unCheckOtherToggleButtons(SAFEARRAY**) { return notImplemented(); }
HRESULT ConnectObject::btnEn_Click(IRibbonControl*, VARIANT_BOOL) { return notImplemented(); }
HRESULT ConnectObject::btnHi_Click(IRibbonControl*, VARIANT_BOOL) { return notImplemented(); }
HRESULT ConnectObject::btnAr_Click(IRibbonControl*, VARIANT_BOOL) { return notImplemented(); }
HRESULT ConnectObject::btnRu_Click(IRibbonControl*, VARIANT_BOOL) { return notImplemented(); }
HRESULT ConnectObject::btnIt_Click(IRibbonControl*, VARIANT_BOOL) { return notImplemented(); }
HRESULT ConnectObject::btnFr_Click(IRibbonControl*, VARIANT_BOOL) { return notImplemented(); }
HRESULT ConnectObject::btnDe_Click(IRibbonControl*, VARIANT_BOOL) { return notImplemented(); }
HRESULT ConnectObject::btnKo_Click(IRibbonControl*, VARIANT_BOOL) { return notImplemented(); }
HRESULT ConnectObject::btnJa_Click(IRibbonControl*, VARIANT_BOOL) { return notImplemented(); }
HRESULT ConnectObject::btnZs_Click(IRibbonControl*, VARIANT_BOOL) { return notImplemented(); }
HRESULT ConnectObject::btnEs_Click(IRibbonControl*, VARIANT_BOOL) { return notImplemented(); }
HRESULT ConnectObject::btnUpdateLanguageList_Click(IRibbonControl*) { return notImplemented(); }
HRESULT ConnectObject::GetTitle(IRibbonControl*, BSTR* result) {
    clearOut(result);
    return notImplemented();
}
HRESULT ConnectObject::btnAbout_Click(IRibbonControl*) { return notImplemented(); }
HRESULT ConnectObject::btnExit_Click(IRibbonControl*) { return notImplemented(); }
HRESULT ConnectObject::btnHelp_Click(IRibbonControl*) { return notImplemented(); }
HRESULT ConnectObject::btnFeedback_Click(IRibbonControl*) { return notImplemented(); }
HRESULT ConnectObject::txtRemoverMB_Add() { return notImplemented(); }
HRESULT ConnectObject::remMenuBar() { return notImplemented(); }

} // namespace lexitally::com
