#include "FailingHost.h"

#include "host/HostError.h"

namespace fixture {

void Injector::call(const char* method) {
    ++calls;
    bool byCount = failAt != 0 && (calls == failAt || (calls > failAt && failOnward));
    if (!byCount && failMethod != method) return;
    if (failedMethod.empty()) failedMethod = method;
    throw host::HostError(host::errors::appDefined, "injected");
}

namespace {

using InjectorPtr = std::shared_ptr<Injector>;

// Every decorator holds the real object and the shared counter.
template <class Interface> class Decorator : public Interface {
public:
    Decorator(std::shared_ptr<Interface> inner, InjectorPtr injector)
        : inner_(std::move(inner)), injector_(std::move(injector)) {}
    const std::shared_ptr<Interface>& inner() const { return inner_; }

protected:
    // Counts the call, then lets the real object answer.
    Interface& real(const char* method) {
        injector_->call(method);
        return *inner_;
    }
    std::shared_ptr<Interface> inner_;
    InjectorPtr injector_;
};

// Nothing stays Nothing.
template <class Wrapper, class Interface>
std::shared_ptr<Wrapper> wrap(std::shared_ptr<Interface> inner, const InjectorPtr& injector) {
    if (!inner) return nullptr;
    return std::make_shared<Wrapper>(std::move(inner), injector);
}

class FailingWorksheet;

class FailingRange : public Decorator<host::Range> {
public:
    using Decorator::Decorator;
    std::u16string address() override { return real("Range.address").address(); }
    std::shared_ptr<host::Worksheet> worksheet() override;
};

class FailingShape : public Decorator<host::Shape> {
public:
    using Decorator::Decorator;
    int type() override { return real("Shape.type").type(); }
    std::u16string textFrameText() override { return real("Shape.textFrameText").textFrameText(); }
    int groupItemsCount() override { return real("Shape.groupItemsCount").groupItemsCount(); }
    std::shared_ptr<host::Shape> groupItem(int index) override {
        return wrap<FailingShape>(real("Shape.groupItem").groupItem(index), injector_);
    }
    std::u16string textEffectText() override { return real("Shape.textEffectText").textEffectText(); }
};

class FailingShapes : public Decorator<host::Shapes> {
public:
    using Decorator::Decorator;
    int count() override { return real("Shapes.count").count(); }
    std::shared_ptr<host::Shape> item(int index) override {
        return wrap<FailingShape>(real("Shapes.item").item(index), injector_);
    }
};

class FailingWorksheet : public Decorator<host::Worksheet> {
public:
    using Decorator::Decorator;
    std::u16string name() override { return real("Worksheet.name").name(); }
    host::Variant visible() override { return real("Worksheet.visible").visible(); }
    std::shared_ptr<host::Worksheet> asWorksheet() override {
        return wrap<FailingWorksheet>(real("Worksheet.asWorksheet").asWorksheet(), injector_);
    }
    std::shared_ptr<host::Range> usedRange() override {
        return wrap<FailingRange>(real("Worksheet.usedRange").usedRange(), injector_);
    }
    std::shared_ptr<host::Range> range(std::u16string_view address) override {
        return wrap<FailingRange>(real("Worksheet.range").range(address), injector_);
    }
    std::shared_ptr<host::Shapes> shapes() override {
        return wrap<FailingShapes>(real("Worksheet.shapes").shapes(), injector_);
    }
    host::Variant evaluate(std::u16string_view formula) override {
        return real("Worksheet.evaluate").evaluate(formula);
    }
};

std::shared_ptr<host::Worksheet> FailingRange::worksheet() {
    return wrap<FailingWorksheet>(real("Range.worksheet").worksheet(), injector_);
}

class FailingSheet : public Decorator<host::Sheet> {
public:
    using Decorator::Decorator;
    std::u16string name() override { return real("Sheet.name").name(); }
    host::Variant visible() override { return real("Sheet.visible").visible(); }
    std::shared_ptr<host::Worksheet> asWorksheet() override {
        return wrap<FailingWorksheet>(real("Sheet.asWorksheet").asWorksheet(), injector_);
    }
};

class FailingSheets : public Decorator<host::Sheets> {
public:
    using Decorator::Decorator;
    int count() override { return real("Sheets.count").count(); }
    std::shared_ptr<host::Sheet> item(int index) override {
        return wrap<FailingSheet>(real("Sheets.item").item(index), injector_);
    }
};

class FailingWorksheets : public Decorator<host::Worksheets> {
public:
    using Decorator::Decorator;
    int count() override { return real("Worksheets.count").count(); }
    std::shared_ptr<host::Worksheet> item(int index) override {
        return wrap<FailingWorksheet>(real("Worksheets.item").item(index), injector_);
    }
};

class FailingWorkbook : public Decorator<host::Workbook> {
public:
    using Decorator::Decorator;
    std::u16string name() override { return real("Workbook.name").name(); }
    std::shared_ptr<host::Sheets> sheets() override {
        return wrap<FailingSheets>(real("Workbook.sheets").sheets(), injector_);
    }
    std::shared_ptr<host::Worksheets> worksheets() override {
        return wrap<FailingWorksheets>(real("Workbook.worksheets").worksheets(), injector_);
    }
    void close(bool saveChanges) override { real("Workbook.close").close(saveChanges); }
};

class FailingWorkbooks : public Decorator<host::Workbooks> {
public:
    using Decorator::Decorator;
    int count() override { return real("Workbooks.count").count(); }
    std::shared_ptr<host::Workbook> item(int index) override {
        return wrap<FailingWorkbook>(real("Workbooks.item").item(index), injector_);
    }
    std::shared_ptr<host::Workbook> open(std::u16string_view path) override {
        return wrap<FailingWorkbook>(real("Workbooks.open").open(path), injector_);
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
        return wrap<FailingAddIn>(real("AddIns.item").item(index), injector_);
    }
    std::shared_ptr<host::AddIn> item(std::u16string_view title) override {
        return wrap<FailingAddIn>(real("AddIns.item").item(title), injector_);
    }
    std::shared_ptr<host::AddIn> add(std::u16string_view path) override {
        return wrap<FailingAddIn>(real("AddIns.add").add(path), injector_);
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
        return wrap<FailingComAddIn>(real("COMAddIns.item").item(progId), injector_);
    }
};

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
    std::unique_ptr<host::EventConnection> onClick(host::ClickHandler handler) override {
        // The handler sees the clicked control through the failing host too.
        return real("CommandBarControl.onClick")
            .onClick([injector = injector_, handler = std::move(handler)](std::shared_ptr<host::CommandBarControl> ctrl,
                                                                          bool& cancelDefault) {
                handler(wrap<FailingControl>(std::move(ctrl), injector), cancelDefault);
            });
    }
};

class FailingControls : public Decorator<host::CommandBarControls> {
public:
    using Decorator::Decorator;
    int count() override { return real("CommandBarControls.count").count(); }
    std::shared_ptr<host::CommandBarControl> item(int index) override {
        return wrap<FailingControl>(real("CommandBarControls.item").item(index), injector_);
    }
    std::shared_ptr<host::CommandBarControl> add(int type, std::optional<bool> temporary) override {
        return wrap<FailingControl>(real("CommandBarControls.add").add(type, temporary), injector_);
    }
};

std::shared_ptr<host::CommandBarControls> FailingControl::controls() {
    return wrap<FailingControls>(real("CommandBarControl.controls").controls(), injector_);
}

class FailingBar : public Decorator<host::CommandBar> {
public:
    using Decorator::Decorator;
    bool visible() override { return real("CommandBar.visible").visible(); }
    void setVisible(bool visible) override { real("CommandBar.setVisible").setVisible(visible); }
    std::shared_ptr<host::CommandBarControls> controls() override {
        return wrap<FailingControls>(real("CommandBar.controls").controls(), injector_);
    }
};

class FailingBars : public Decorator<host::CommandBars> {
public:
    using Decorator::Decorator;
    std::shared_ptr<host::CommandBar> item(int index) override {
        return wrap<FailingBar>(real("CommandBars.item").item(index), injector_);
    }
};

// The real host only knows its own ranges.
host::Range& unwrapped(host::Range& r) {
    auto* failing = dynamic_cast<FailingRange*>(&r);
    return failing ? *failing->inner() : r;
}

class FailingApplication : public Decorator<host::Application> {
public:
    using Decorator::Decorator;
    host::Variant version() override { return real("Application.version").version(); }
    std::shared_ptr<host::Workbooks> workbooks() override {
        return wrap<FailingWorkbooks>(real("Application.workbooks").workbooks(), injector_);
    }
    std::shared_ptr<host::Workbook> activeWorkbook() override {
        return wrap<FailingWorkbook>(real("Application.activeWorkbook").activeWorkbook(), injector_);
    }
    std::shared_ptr<host::Sheet> activeSheet() override {
        return wrap<FailingSheet>(real("Application.activeSheet").activeSheet(), injector_);
    }
    std::shared_ptr<host::Sheets> sheets() override {
        return wrap<FailingSheets>(real("Application.sheets").sheets(), injector_);
    }
    std::shared_ptr<host::Worksheets> worksheets() override {
        return wrap<FailingWorksheets>(real("Application.worksheets").worksheets(), injector_);
    }
    std::shared_ptr<host::Range> selection() override {
        return wrap<FailingRange>(real("Application.selection").selection(), injector_);
    }
    std::shared_ptr<host::Range> intersect(host::Range& a, host::Range& b) override {
        return wrap<FailingRange>(real("Application.intersect").intersect(unwrapped(a), unwrapped(b)), injector_);
    }
    std::shared_ptr<host::AddIns> addIns() override {
        return wrap<FailingAddIns>(real("Application.addIns").addIns(), injector_);
    }
    std::shared_ptr<host::COMAddIns> comAddIns() override {
        return wrap<FailingComAddIns>(real("Application.comAddIns").comAddIns(), injector_);
    }
    std::shared_ptr<host::CommandBars> commandBars() override {
        return wrap<FailingBars>(real("Application.commandBars").commandBars(), injector_);
    }
    void onKey(std::u16string_view key, std::u16string_view procedure) override {
        real("Application.onKey").onKey(key, procedure);
    }
};

} // namespace

std::shared_ptr<host::Application> failingHost(std::shared_ptr<host::Application> inner,
                                               std::shared_ptr<Injector> injector) {
    return wrap<FailingApplication>(std::move(inner), injector);
}

} // namespace fixture
