/*
 * Wraps every host object in a decorator that forwards to the real object, while one Injector
 * shared by all wrappers counts calls and decides which call fails. failingHost wraps the
 * application, and every method that returns an object wraps the real answer in the matching
 * Failing class with the same injector. The whole object graph reached from the application is
 * therefore covered, including controls handed to click handlers. Plain calls go through real()
 * and object calls through object(): calls counts both kinds, objectCalls only the second. A fault
 * is either a thrown HostError or a null answer in place of an object, and the first method made
 * to fail is kept in failedMethod.
 */
#include "FailingHost.h"

#include "host/HostError.h"

namespace fixture {

// A call is hit by count when failAt is set and count equals it, or passes it with failOnward set.
// For example, failAt 3 hits only call 3, but with failOnward it hits 3, 4, 5 and so on. It is hit
// by name when failMethod equals the method string. Every method name used here is a non-empty
// literal, so an empty failMethod never matches one. Only the first hit sets failedMethod.
bool Injector::hit(long count, const char* method) {
    bool byCount = failAt != 0 && (count == failAt || (count > failAt && failOnward));
    if (!byCount && failMethod != method) return false;
    if (failedMethod.empty()) failedMethod = method;
    return true;
}

void Injector::call(const char* method) {
    // The counter is incremented before the check, so the first call is 1, matching failAt's
    // numbering from 1.
    ++calls;
    // Under Fault::Nothing this only counts and never throws, and hit is not consulted.
    if (fault == Fault::Error && hit(calls, method)) throw host::HostError(host::errors::appDefined, "injected");
}

bool Injector::callForObject(const char* method) {
    // Object calls are counted in calls as well, and under Fault::Error an injected throw happens
    // here, before objectCalls is incremented.
    call(method);
    ++objectCalls;
    // Under Fault::Error this is always false, because call has already thrown or let the call
    // through. Under Fault::Nothing only objectCalls is numbered against failAt, so failAt 2 nulls
    // the second object-returning call however many plain calls came between.
    return fault == Fault::Nothing && hit(objectCalls, method);
}

namespace {

using InjectorPtr = std::shared_ptr<Injector>;

// Nothing stays Nothing.
template <class Wrapper, class Interface>
std::shared_ptr<Wrapper> wrap(std::shared_ptr<Interface> inner, const InjectorPtr& injector) {
    // A null real object stays null rather than becoming a wrapper around null, so code under test
    // still sees Nothing.
    if (!inner) return nullptr;
    return std::make_shared<Wrapper>(std::move(inner), injector);
}

// Every decorator holds the real object and the shared counter.
template <class Interface> class Decorator : public Interface {
public:
    // Shares ownership of both the real object and the injector, so the injector outlives every
    // wrapper that refers to it.
    Decorator(std::shared_ptr<Interface> inner, InjectorPtr injector)
        : inner_(std::move(inner)), injector_(std::move(injector)) {}
    // Lets unwrapped hand the real range back to the real host.
    const std::shared_ptr<Interface>& inner() const { return inner_; }

protected:
    // Counts the call, then lets the real object answer.
    Interface& real(const char* method) {
        // The call is counted first, so an injected error is thrown before the real object is
        // touched.
        injector_->call(method);
        return *inner_;
    }
    // Counts a call that returns an object: the real one, wrapped, or Nothing
    // when the injector says so.
    template <class Wrapper, class Get> std::shared_ptr<Wrapper> object(const char* method, Get&& get) {
        // When Nothing is injected, get never runs, so the real method is not called at all.
        if (injector_->callForObject(method)) return nullptr;
        // The real answer is wrapped with the same injector, so objects reached from it keep
        // counting on the shared counters.
        return wrap<Wrapper>(get(*inner_), injector_);
    }
    std::shared_ptr<Interface> inner_;
    InjectorPtr injector_;
};

// Declared ahead because FailingRange::worksheet returns it, and that method is therefore defined
// after this class is complete.
class FailingWorksheet;

class FailingRange : public Decorator<host::Range> {
public:
    using Decorator::Decorator;
    // Each "Interface.method" string is what failMethod is matched against and what failedMethod
    // records.
    std::u16string address() override { return real("Range.address").address(); }
    std::shared_ptr<host::Worksheet> worksheet() override;
};

class FailingShape : public Decorator<host::Shape> {
public:
    using Decorator::Decorator;
    int type() override { return real("Shape.type").type(); }
    std::u16string textFrameText() override { return real("Shape.textFrameText").textFrameText(); }
    int groupItemsCount() override { return real("Shape.groupItemsCount").groupItemsCount(); }
    // Group items are wrapped too, so shapes nested in groups stay under injection.
    std::shared_ptr<host::Shape> groupItem(int index) override {
        return object<FailingShape>("Shape.groupItem", [&](auto& o) { return o.groupItem(index); });
    }
    std::u16string textEffectText() override { return real("Shape.textEffectText").textEffectText(); }
};

class FailingShapes : public Decorator<host::Shapes> {
public:
    using Decorator::Decorator;
    int count() override { return real("Shapes.count").count(); }
    std::shared_ptr<host::Shape> item(int index) override {
        return object<FailingShape>("Shapes.item", [&](auto& o) { return o.item(index); });
    }
};

class FailingWorksheet : public Decorator<host::Worksheet> {
public:
    using Decorator::Decorator;
    std::u16string name() override { return real("Worksheet.name").name(); }
    host::Variant visible() override { return real("Worksheet.visible").visible(); }
    std::shared_ptr<host::Worksheet> asWorksheet() override {
        return object<FailingWorksheet>("Worksheet.asWorksheet", [&](auto& o) { return o.asWorksheet(); });
    }
    std::shared_ptr<host::Range> usedRange() override {
        return object<FailingRange>("Worksheet.usedRange", [&](auto& o) { return o.usedRange(); });
    }
    std::shared_ptr<host::Range> range(std::u16string_view address) override {
        // The lambda captures address by reference, which is sound because object calls it before
        // returning.
        return object<FailingRange>("Worksheet.range", [&](auto& o) { return o.range(address); });
    }
    std::shared_ptr<host::Shapes> shapes() override {
        return object<FailingShapes>("Worksheet.shapes", [&](auto& o) { return o.shapes(); });
    }
    host::Variant evaluate(std::u16string_view formula) override {
        return real("Worksheet.evaluate").evaluate(formula);
    }
};

// Defined here, once FailingWorksheet is a complete type.
std::shared_ptr<host::Worksheet> FailingRange::worksheet() {
    return object<FailingWorksheet>("Range.worksheet", [&](auto& o) { return o.worksheet(); });
}

class FailingSheet : public Decorator<host::Sheet> {
public:
    using Decorator::Decorator;
    std::u16string name() override { return real("Sheet.name").name(); }
    host::Variant visible() override { return real("Sheet.visible").visible(); }
    std::shared_ptr<host::Worksheet> asWorksheet() override {
        return object<FailingWorksheet>("Sheet.asWorksheet", [&](auto& o) { return o.asWorksheet(); });
    }
};

class FailingSheets : public Decorator<host::Sheets> {
public:
    using Decorator::Decorator;
    int count() override { return real("Sheets.count").count(); }
    std::shared_ptr<host::Sheet> item(int index) override {
        return object<FailingSheet>("Sheets.item", [&](auto& o) { return o.item(index); });
    }
};

class FailingWorksheets : public Decorator<host::Worksheets> {
public:
    using Decorator::Decorator;
    int count() override { return real("Worksheets.count").count(); }
    std::shared_ptr<host::Worksheet> item(int index) override {
        return object<FailingWorksheet>("Worksheets.item", [&](auto& o) { return o.item(index); });
    }
};

class FailingWorkbook : public Decorator<host::Workbook> {
public:
    using Decorator::Decorator;
    std::u16string name() override { return real("Workbook.name").name(); }
    std::shared_ptr<host::Sheets> sheets() override {
        return object<FailingSheets>("Workbook.sheets", [&](auto& o) { return o.sheets(); });
    }
    std::shared_ptr<host::Worksheets> worksheets() override {
        return object<FailingWorksheets>("Workbook.worksheets", [&](auto& o) { return o.worksheets(); });
    }
    void close(bool saveChanges) override { real("Workbook.close").close(saveChanges); }
};

class FailingWorkbooks : public Decorator<host::Workbooks> {
public:
    using Decorator::Decorator;
    int count() override { return real("Workbooks.count").count(); }
    std::shared_ptr<host::Workbook> item(int index) override {
        return object<FailingWorkbook>("Workbooks.item", [&](auto& o) { return o.item(index); });
    }
    std::shared_ptr<host::Workbook> open(std::u16string_view path) override {
        return object<FailingWorkbook>("Workbooks.open", [&](auto& o) { return o.open(path); });
    }
};

class FailingAddIn : public Decorator<host::AddIn> {
public:
    using Decorator::Decorator;
    std::u16string name() override { return real("AddIn.name").name(); }
    bool installed() override { return real("AddIn.installed").installed(); }
    void setInstalled(bool installed) override { real("AddIn.setInstalled").setInstalled(installed); }
};

class FailingAddIns : public Decorator<host::AddIns> {
public:
    using Decorator::Decorator;
    int count() override { return real("AddIns.count").count(); }
    std::shared_ptr<host::AddIn> item(int index) override {
        return object<FailingAddIn>("AddIns.item", [&](auto& o) { return o.item(index); });
    }
    // Both item overloads report "AddIns.item", so a failMethod of that name hits lookups by index
    // and by title alike.
    std::shared_ptr<host::AddIn> item(std::u16string_view title) override {
        return object<FailingAddIn>("AddIns.item", [&](auto& o) { return o.item(title); });
    }
    std::shared_ptr<host::AddIn> add(std::u16string_view path) override {
        return object<FailingAddIn>("AddIns.add", [&](auto& o) { return o.add(path); });
    }
};

class FailingComAddIn : public Decorator<host::COMAddIn> {
public:
    using Decorator::Decorator;
    bool connect() override { return real("COMAddIn.connect").connect(); }
    void setConnect(bool connect) override { real("COMAddIn.setConnect").setConnect(connect); }
};

class FailingComAddIns : public Decorator<host::COMAddIns> {
public:
    using Decorator::Decorator;
    std::shared_ptr<host::COMAddIn> item(std::u16string_view progId) override {
        return object<FailingComAddIn>("COMAddIns.item", [&](auto& o) { return o.item(progId); });
    }
};

// Declared ahead for FailingControl::controls, which is defined after FailingControls.
class FailingControls;

class FailingControl : public Decorator<host::CommandBarControl> {
public:
    using Decorator::Decorator;
    int type() override { return real("CommandBarControl.type").type(); }
    std::u16string caption() override { return real("CommandBarControl.caption").caption(); }
    void setCaption(std::u16string_view caption) override { real("CommandBarControl.setCaption").setCaption(caption); }
    std::u16string tag() override { return real("CommandBarControl.tag").tag(); }
    void setTag(std::u16string_view tag) override { real("CommandBarControl.setTag").setTag(tag); }
    void setFaceId(int faceId) override { real("CommandBarControl.setFaceId").setFaceId(faceId); }
    void setStyle(int style) override { real("CommandBarControl.setStyle").setStyle(style); }
    void setParameter(const host::Variant& parameter) override {
        real("CommandBarControl.setParameter").setParameter(parameter);
    }
    void setBeginGroup(bool beginGroup) override { real("CommandBarControl.setBeginGroup").setBeginGroup(beginGroup); }
    void remove() override { real("CommandBarControl.remove").remove(); }
    std::shared_ptr<host::CommandBarControls> controls() override;
    // Registering the handler is itself a counted call that can throw.
    std::unique_ptr<host::EventConnection> onClick(host::ClickHandler handler) override {
        // The handler sees the clicked control through the failing host too.
        return real("CommandBarControl.onClick")
            .onClick([injector = injector_, handler = std::move(handler)](std::shared_ptr<host::CommandBarControl> ctrl,
                                                                          bool& cancelDefault) {
                // The lambda holds its own copy of the injector pointer, so clicks keep counting
                // after this wrapper is gone. A null control reaches the handler as null.
                handler(wrap<FailingControl>(std::move(ctrl), injector), cancelDefault);
            });
    }
};

class FailingControls : public Decorator<host::CommandBarControls> {
public:
    using Decorator::Decorator;
    int count() override { return real("CommandBarControls.count").count(); }
    std::shared_ptr<host::CommandBarControl> item(int index) override {
        return object<FailingControl>("CommandBarControls.item", [&](auto& o) { return o.item(index); });
    }
    std::shared_ptr<host::CommandBarControl> add(int type, std::optional<bool> temporary) override {
        return object<FailingControl>("CommandBarControls.add", [&](auto& o) { return o.add(type, temporary); });
    }
};

std::shared_ptr<host::CommandBarControls> FailingControl::controls() {
    return object<FailingControls>("CommandBarControl.controls", [&](auto& o) { return o.controls(); });
}

class FailingBar : public Decorator<host::CommandBar> {
public:
    using Decorator::Decorator;
    bool visible() override { return real("CommandBar.visible").visible(); }
    void setVisible(bool visible) override { real("CommandBar.setVisible").setVisible(visible); }
    std::shared_ptr<host::CommandBarControls> controls() override {
        return object<FailingControls>("CommandBar.controls", [&](auto& o) { return o.controls(); });
    }
};

class FailingBars : public Decorator<host::CommandBars> {
public:
    using Decorator::Decorator;
    std::shared_ptr<host::CommandBar> item(int index) override {
        return object<FailingBar>("CommandBars.item", [&](auto& o) { return o.item(index); });
    }
};

// The real host only knows its own ranges.
host::Range& unwrapped(host::Range& r) {
    // A range this host did not wrap passes through unchanged.
    auto* failing = dynamic_cast<FailingRange*>(&r);
    return failing ? *failing->inner() : r;
}

class FailingApplication : public Decorator<host::Application> {
public:
    using Decorator::Decorator;
    host::Variant version() override { return real("Application.version").version(); }
    std::shared_ptr<host::Workbooks> workbooks() override {
        return object<FailingWorkbooks>("Application.workbooks", [&](auto& o) { return o.workbooks(); });
    }
    std::shared_ptr<host::Workbook> activeWorkbook() override {
        return object<FailingWorkbook>("Application.activeWorkbook", [&](auto& o) { return o.activeWorkbook(); });
    }
    std::shared_ptr<host::Sheet> activeSheet() override {
        return object<FailingSheet>("Application.activeSheet", [&](auto& o) { return o.activeSheet(); });
    }
    std::shared_ptr<host::Sheets> sheets() override {
        return object<FailingSheets>("Application.sheets", [&](auto& o) { return o.sheets(); });
    }
    std::shared_ptr<host::Worksheets> worksheets() override {
        return object<FailingWorksheets>("Application.worksheets", [&](auto& o) { return o.worksheets(); });
    }
    std::shared_ptr<host::Range> selection() override {
        return object<FailingRange>("Application.selection", [&](auto& o) { return o.selection(); });
    }
    std::shared_ptr<host::Range> intersect(host::Range& a, host::Range& b) override {
        // The real application is given its own ranges, not wrappers, and the resulting range is
        // wrapped again.
        return object<FailingRange>("Application.intersect",
                                    [&](auto& o) { return o.intersect(unwrapped(a), unwrapped(b)); });
    }
    std::shared_ptr<host::AddIns> addIns() override {
        return object<FailingAddIns>("Application.addIns", [&](auto& o) { return o.addIns(); });
    }
    std::shared_ptr<host::COMAddIns> comAddIns() override {
        return object<FailingComAddIns>("Application.comAddIns", [&](auto& o) { return o.comAddIns(); });
    }
    std::shared_ptr<host::CommandBars> commandBars() override {
        return object<FailingBars>("Application.commandBars", [&](auto& o) { return o.commandBars(); });
    }
    void onKey(std::u16string_view key, std::u16string_view procedure) override {
        real("Application.onKey").onKey(key, procedure);
    }
};

} // namespace

std::shared_ptr<host::Application> failingHost(std::shared_ptr<host::Application> inner,
                                               std::shared_ptr<Injector> injector) {
    // A null application gives a null result, so a test can hand the add-in Nothing through this
    // path.
    return wrap<FailingApplication>(std::move(inner), injector);
}

} // namespace fixture
