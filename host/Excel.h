#pragma once
// The add-in's view of Excel's object model: every operation it calls, as
// abstract interfaces. host/embedded implements them over our own workbook
// model; host/com implements them over a real Excel through IDispatch.
//
// Objects are handed out as shared_ptr; "Nothing" is a null pointer. Every
// failing call throws HostError with Excel's error number.
#include "host/Variant.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace host {

class Worksheet;

class Range {
public:
    virtual ~Range() = default;
    // Absolute A1 reference without sheet name; areas joined by commas.
    virtual std::u16string address() = 0;
    virtual std::shared_ptr<Worksheet> worksheet() = 0;
};

class Shape {
public:
    virtual ~Shape() = default;
    virtual int type() = 0;                                  // Office's MsoShapeType number
    virtual std::u16string textFrameText() = 0;              // TextFrame.Characters.Text
    virtual int groupItemsCount() = 0;                       // GroupItems.Count
    virtual std::shared_ptr<Shape> groupItem(int index) = 0; // from 1
    virtual std::u16string textEffectText() = 0;             // TextEffect.Text
};

class Shapes {
public:
    virtual ~Shapes() = default;
    virtual int count() = 0;
    virtual std::shared_ptr<Shape> item(int index) = 0; // from 1
};

class Sheet {
public:
    virtual ~Sheet() = default;
    virtual std::u16string name() = 0;
    virtual Variant visible() = 0; // -1 visible, 0 hidden, 2 very hidden
    // The sheet taken as a worksheet; a chart sheet gives a type mismatch.
    virtual std::shared_ptr<Worksheet> asWorksheet() = 0;
};

class Worksheet : public Sheet {
public:
    virtual std::shared_ptr<Range> usedRange() = 0;
    virtual std::shared_ptr<Range> range(std::u16string_view address) = 0;
    virtual std::shared_ptr<Shapes> shapes() = 0;
    // Evaluates the formula as an array formula over this sheet: a number,
    // text, Boolean, or an Excel error value.
    virtual Variant evaluate(std::u16string_view formula) = 0;
};

class Sheets {
public:
    virtual ~Sheets() = default;
    virtual int count() = 0;
    virtual std::shared_ptr<Sheet> item(int index) = 0; // from 1, tab order
};

class Worksheets {
public:
    virtual ~Worksheets() = default;
    virtual int count() = 0;
    virtual std::shared_ptr<Worksheet> item(int index) = 0;
};

class Workbook {
public:
    virtual ~Workbook() = default;
    virtual std::u16string name() = 0;
    virtual std::shared_ptr<Sheets> sheets() = 0;
    virtual std::shared_ptr<Worksheets> worksheets() = 0;
    virtual void close(bool saveChanges) = 0;
};

class Workbooks {
public:
    virtual ~Workbooks() = default;
    virtual int count() = 0; // hidden workbooks included
    virtual std::shared_ptr<Workbook> item(int index) = 0;
    virtual std::shared_ptr<Workbook> open(std::u16string_view path) = 0;
};

class AddIn {
public:
    virtual ~AddIn() = default;
    virtual std::u16string name() = 0;
    virtual bool installed() = 0;
    virtual void setInstalled(bool installed) = 0;
};

class AddIns {
public:
    virtual ~AddIns() = default;
    virtual int count() = 0;
    virtual std::shared_ptr<AddIn> item(int index) = 0;
    // Lookup by title; error 9 when the list holds no such entry.
    virtual std::shared_ptr<AddIn> item(std::u16string_view title) = 0;
    virtual std::shared_ptr<AddIn> add(std::u16string_view path) = 0;
};

class COMAddIn {
public:
    virtual ~COMAddIn() = default;
    virtual bool connect() = 0;
    // Setting False makes Excel disconnect the add-in and raise its
    // disconnection event.
    virtual void setConnect(bool connect) = 0;
};

class COMAddIns {
public:
    virtual ~COMAddIns() = default;
    virtual std::shared_ptr<COMAddIn> item(std::u16string_view progId) = 0;
};

class CommandBarControls;
class CommandBarControl;

// Keeps a button's Click handler connected for as long as it lives.
class EventConnection {
public:
    virtual ~EventConnection() = default;
};

using ClickHandler = std::function<void(std::shared_ptr<CommandBarControl> ctrl, bool& cancelDefault)>;

class CommandBarControl {
public:
    virtual ~CommandBarControl() = default;
    virtual int type() = 0;
    virtual std::u16string caption() = 0;
    virtual void setCaption(std::u16string_view caption) = 0;
    virtual std::u16string tag() = 0;
    virtual void setTag(std::u16string_view tag) = 0;
    virtual void setFaceId(int faceId) = 0;
    virtual void setStyle(int style) = 0;
    virtual void setParameter(const Variant& parameter) = 0;
    virtual void setBeginGroup(bool beginGroup) = 0;
    virtual void remove() = 0;                                                  // Delete
    virtual std::shared_ptr<CommandBarControls> controls() = 0;                 // popups only
    virtual std::unique_ptr<EventConnection> onClick(ClickHandler handler) = 0; // buttons only
};

class CommandBarControls {
public:
    virtual ~CommandBarControls() = default;
    virtual int count() = 0;
    virtual std::shared_ptr<CommandBarControl> item(int index) = 0; // from 1
    // Controls.Add(Type:=type, Temporary:=temporary); appended at the end.
    virtual std::shared_ptr<CommandBarControl> add(int type, std::optional<bool> temporary = {}) = 0;
};

class CommandBar {
public:
    virtual ~CommandBar() = default;
    virtual bool visible() = 0;
    virtual void setVisible(bool visible) = 0;
    virtual std::shared_ptr<CommandBarControls> controls() = 0;
};

class CommandBars {
public:
    virtual ~CommandBars() = default;
    virtual std::shared_ptr<CommandBar> item(int index) = 0; // from 1
};

class Application {
public:
    virtual ~Application() = default;
    virtual Variant version() = 0; // text such as "16.0"
    virtual std::shared_ptr<Workbooks> workbooks() = 0;
    virtual std::shared_ptr<Workbook> activeWorkbook() = 0;
    virtual std::shared_ptr<Sheet> activeSheet() = 0;
    virtual std::shared_ptr<Sheets> sheets() = 0;         // of the active workbook
    virtual std::shared_ptr<Worksheets> worksheets() = 0; // of the active workbook
    virtual std::shared_ptr<Range> selection() = 0;
    // The common cells of two ranges, or Nothing.
    virtual std::shared_ptr<Range> intersect(Range& a, Range& b) = 0;
    virtual std::shared_ptr<AddIns> addIns() = 0;
    virtual std::shared_ptr<COMAddIns> comAddIns() = 0;
    virtual std::shared_ptr<CommandBars> commandBars() = 0;
    virtual void onKey(std::u16string_view key, std::u16string_view procedure) = 0;
};

} // namespace host
