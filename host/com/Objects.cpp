#include "host/com/Objects.h"

#include "host/HostError.h"
#include "host/com/ClickSink.h"
#include "host/com/ComHost.h"
#include "host/com/VariantConvert.h"

namespace host::com {

// {000208D5-0000-0000-C000-000000000046}
const IID iidExcelApplication = {0x000208D5, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

template <class T> std::shared_ptr<T> wrap(Dispatch d) {
    if (!d) return nullptr;
    return std::make_shared<T>(std::move(d));
}

class ComObject {
public:
    explicit ComObject(Dispatch d) : d_(std::move(d)) {}
    const Dispatch& dispatch() const { return d_; }

protected:
    Dispatch d_;
};

class ComRange;
class ComSheet;

class ComRange : public Range, public ComObject {
public:
    using ComObject::ComObject;
    std::u16string address() override { return asText(d_.get(u"Address")); }
    std::shared_ptr<Worksheet> worksheet() override;
};

class ComShape : public Shape, public ComObject {
public:
    using ComObject::ComObject;
    int type() override { return asInt(d_.get(u"Type")); }
    std::u16string textFrameText() override {
        Dispatch frame = asObject(d_.get(u"TextFrame"));
        Dispatch characters = asObject(frame.call(u"Characters"));
        return asText(characters.get(u"Text"));
    }
    int groupItemsCount() override { return asInt(asObject(d_.get(u"GroupItems")).get(u"Count")); }
    std::shared_ptr<Shape> groupItem(int index) override {
        return wrap<ComShape>(asObject(asObject(d_.get(u"GroupItems")).call(u"Item", index)));
    }
    std::u16string textEffectText() override { return asText(asObject(d_.get(u"TextEffect")).get(u"Text")); }
};

class ComShapes : public Shapes, public ComObject {
public:
    using ComObject::ComObject;
    int count() override { return asInt(d_.get(u"Count")); }
    std::shared_ptr<Shape> item(int index) override { return wrap<ComShape>(asObject(d_.call(u"Item", index))); }
};

// Sheets(i) may be a chart sheet; the same object serves as a worksheet once
// it has shown it is one.
class ComSheet : public Worksheet, public ComObject {
public:
    using ComObject::ComObject;
    std::u16string name() override { return asText(d_.get(u"Name")); }
    Variant visible() override { return toHost(*d_.get(u"Visible").get()); }
    std::shared_ptr<Worksheet> asWorksheet() override {
        // A chart sheet has no cells and so no UsedRange. Its Type is
        // documented as reserved for internal use, so it can't tell.
        if (!d_.hasMember(u"UsedRange")) raise(errors::typeMismatch);
        return std::make_shared<ComSheet>(d_);
    }
    std::shared_ptr<Range> usedRange() override { return wrap<ComRange>(asObject(d_.get(u"UsedRange"))); }
    std::shared_ptr<Range> range(std::u16string_view address) override {
        return wrap<ComRange>(asObject(d_.call(u"Range", address)));
    }
    std::shared_ptr<Shapes> shapes() override { return wrap<ComShapes>(asObject(d_.get(u"Shapes"))); }
    Variant evaluate(std::u16string_view formula) override { return toHost(*d_.call(u"Evaluate", formula).get()); }
};

std::shared_ptr<Worksheet> ComRange::worksheet() { return wrap<ComSheet>(asObject(d_.get(u"Worksheet"))); }

class ComSheets : public Sheets, public ComObject {
public:
    using ComObject::ComObject;
    int count() override { return asInt(d_.get(u"Count")); }
    std::shared_ptr<Sheet> item(int index) override { return wrap<ComSheet>(asObject(d_.call(u"Item", index))); }
};

class ComWorksheets : public Worksheets, public ComObject {
public:
    using ComObject::ComObject;
    int count() override { return asInt(d_.get(u"Count")); }
    std::shared_ptr<Worksheet> item(int index) override { return wrap<ComSheet>(asObject(d_.call(u"Item", index))); }
};

class ComWorkbook : public Workbook, public ComObject {
public:
    using ComObject::ComObject;
    std::u16string name() override { return asText(d_.get(u"Name")); }
    std::shared_ptr<Sheets> sheets() override { return wrap<ComSheets>(asObject(d_.get(u"Sheets"))); }
    std::shared_ptr<Worksheets> worksheets() override { return wrap<ComWorksheets>(asObject(d_.get(u"Worksheets"))); }
    void close(bool saveChanges) override { d_.invoke(u"Close", saveChanges); }
};

class ComWorkbooks : public Workbooks, public ComObject {
public:
    using ComObject::ComObject;
    int count() override { return asInt(d_.get(u"Count")); }
    std::shared_ptr<Workbook> item(int index) override { return wrap<ComWorkbook>(asObject(d_.call(u"Item", index))); }
    std::shared_ptr<Workbook> open(std::u16string_view path) override {
        return wrap<ComWorkbook>(asObject(d_.call(u"Open", path)));
    }
};

class ComAddIn : public AddIn, public ComObject {
public:
    using ComObject::ComObject;
    std::u16string name() override { return asText(d_.get(u"Name")); }
    bool installed() override { return asBool(d_.get(u"Installed")); }
    void setInstalled(bool installed) override { d_.put(u"Installed", installed); }
};

class ComAddIns : public AddIns, public ComObject {
public:
    using ComObject::ComObject;
    int count() override { return asInt(d_.get(u"Count")); }
    std::shared_ptr<AddIn> item(int index) override { return wrap<ComAddIn>(asObject(d_.call(u"Item", index))); }
    std::shared_ptr<AddIn> item(std::u16string_view title) override {
        return wrap<ComAddIn>(asObject(d_.call(u"Item", title)));
    }
    std::shared_ptr<AddIn> add(std::u16string_view path) override {
        return wrap<ComAddIn>(asObject(d_.call(u"Add", path)));
    }
};

class ComComAddIn : public COMAddIn, public ComObject {
public:
    using ComObject::ComObject;
    bool connect() override { return asBool(d_.get(u"Connect")); }
    void setConnect(bool connect) override { d_.put(u"Connect", connect); }
};

class ComComAddIns : public COMAddIns, public ComObject {
public:
    using ComObject::ComObject;
    std::shared_ptr<COMAddIn> item(std::u16string_view progId) override {
        return wrap<ComComAddIn>(asObject(d_.call(u"Item", progId)));
    }
};

class ComControl : public CommandBarControl, public ComObject {
public:
    using ComObject::ComObject;
    int type() override { return asInt(d_.get(u"Type")); }
    std::u16string caption() override { return asText(d_.get(u"Caption")); }
    void setCaption(std::u16string_view caption) override { d_.put(u"Caption", caption); }
    std::u16string tag() override { return asText(d_.get(u"Tag")); }
    void setTag(std::u16string_view tag) override { d_.put(u"Tag", tag); }
    void setFaceId(int faceId) override { d_.put(u"FaceId", faceId); }
    void setStyle(int style) override { d_.put(u"Style", style); }
    void setParameter(const Variant& parameter) override { d_.put(u"Parameter", Arg(toVariant(parameter))); }
    void setBeginGroup(bool beginGroup) override { d_.put(u"BeginGroup", beginGroup); }
    void remove() override { d_.invoke(u"Delete"); }
    std::shared_ptr<CommandBarControls> controls() override;
    std::unique_ptr<EventConnection> onClick(ClickHandler handler) override {
        return connectClick(d_, std::move(handler));
    }
};

class ComControls : public CommandBarControls, public ComObject {
public:
    using ComObject::ComObject;
    int count() override { return asInt(d_.get(u"Count")); }
    std::shared_ptr<CommandBarControl> item(int index) override {
        return wrap<ComControl>(asObject(d_.call(u"Item", index)));
    }
    std::shared_ptr<CommandBarControl> add(int type, std::optional<bool> temporary) override {
        std::vector<NamedArg> args;
        args.push_back({u"Type", Arg(type)});
        if (temporary) args.push_back({u"Temporary", Arg(*temporary)});
        return wrap<ComControl>(asObject(d_.callNamed(u"Add", args)));
    }
};

std::shared_ptr<CommandBarControls> ComControl::controls() { return wrap<ComControls>(asObject(d_.get(u"Controls"))); }

class ComBar : public CommandBar, public ComObject {
public:
    using ComObject::ComObject;
    bool visible() override { return asBool(d_.get(u"Visible")); }
    void setVisible(bool visible) override { d_.put(u"Visible", visible); }
    std::shared_ptr<CommandBarControls> controls() override { return wrap<ComControls>(asObject(d_.get(u"Controls"))); }
};

class ComBars : public CommandBars, public ComObject {
public:
    using ComObject::ComObject;
    std::shared_ptr<CommandBar> item(int index) override { return wrap<ComBar>(asObject(d_.call(u"Item", index))); }
};

IDispatch* rangeDispatch(Range& range) {
    auto* r = dynamic_cast<ComRange*>(&range);
    return r ? r->dispatch().get() : nullptr;
}

class ComApplication : public Application, public ComObject {
public:
    using ComObject::ComObject;
    Variant version() override { return toHost(*d_.get(u"Version").get()); }
    std::shared_ptr<Workbooks> workbooks() override { return wrap<ComWorkbooks>(asObject(d_.get(u"Workbooks"))); }
    std::shared_ptr<Workbook> activeWorkbook() override {
        return wrap<ComWorkbook>(asObject(d_.get(u"ActiveWorkbook")));
    }
    std::shared_ptr<Sheet> activeSheet() override { return wrap<ComSheet>(asObject(d_.get(u"ActiveSheet"))); }
    std::shared_ptr<Sheets> sheets() override { return wrap<ComSheets>(asObject(d_.get(u"Sheets"))); }
    std::shared_ptr<Worksheets> worksheets() override { return wrap<ComWorksheets>(asObject(d_.get(u"Worksheets"))); }
    std::shared_ptr<Range> selection() override {
        // Shapes or a chart's parts may be selected instead of cells; taken
        // as a range, as the add-in takes it, that is a type mismatch.
        Dispatch selected = asObject(d_.get(u"Selection"));
        if (selected && !selected.hasMember(u"Address")) raise(errors::typeMismatch);
        return wrap<ComRange>(std::move(selected));
    }
    std::shared_ptr<Range> intersect(Range& a, Range& b) override {
        IDispatch* da = rangeDispatch(a);
        IDispatch* db = rangeDispatch(b);
        if (!da || !db) raise(errors::typeMismatch);
        return wrap<ComRange>(asObject(d_.call(u"Intersect", da, db)));
    }
    std::shared_ptr<AddIns> addIns() override { return wrap<ComAddIns>(asObject(d_.get(u"AddIns"))); }
    std::shared_ptr<COMAddIns> comAddIns() override { return wrap<ComComAddIns>(asObject(d_.get(u"COMAddIns"))); }
    std::shared_ptr<CommandBars> commandBars() override { return wrap<ComBars>(asObject(d_.get(u"CommandBars"))); }
    void onKey(std::u16string_view key, std::u16string_view procedure) override {
        // Without a procedure the key gets back its own meaning.
        if (procedure.empty()) {
            d_.invoke(u"OnKey", key);
        } else {
            d_.invoke(u"OnKey", key, procedure);
        }
    }
};

} // namespace

std::shared_ptr<CommandBarControl> wrapControl(Dispatch control) { return wrap<ComControl>(std::move(control)); }

std::shared_ptr<Application> wrapApplication(IDispatch* application) {
    if (!application) return nullptr;
    // _Application is dual: the pointer Excel answers is also its IDispatch.
    com_ptr<IDispatch> excel;
    if (FAILED(application->QueryInterface(iidExcelApplication, excel.put_void()))) return nullptr;
    return wrap<ComApplication>(Dispatch(std::move(excel)));
}

std::shared_ptr<Range> wrapRange(IDispatch* range) { return wrap<ComRange>(Dispatch(com_ptr<IDispatch>(range))); }

IDispatch* dispatchOf(Range& range) { return rangeDispatch(range); }

std::shared_ptr<CommandBarControl> wrapControl(IDispatch* control) {
    return wrap<ComControl>(Dispatch(com_ptr<IDispatch>(control)));
}

IDispatch* dispatchOf(CommandBarControl& control) {
    auto* c = dynamic_cast<ComControl*>(&control);
    return c ? c->dispatch().get() : nullptr;
}

} // namespace host::com
