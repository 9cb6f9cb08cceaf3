#include "addin/counting/Passes.h"

#include "addin/AddinState.h"
#include "addin/Resume.h"
#include "addin/counting/Areas.h"
#include "addin/counting/Formulas.h"
#include "addin/counting/ShapeText.h"
#include "addin/forms/frmWC.h"
#include "host/HostError.h"
#include "host/NumberText.h"

namespace addin {

namespace {

const char16_t* const analysing = u"Analayzing...";

// Evaluates one formula; an error value is measured again with every cell
// of the area taken as IF(ISERROR(x),"",x), so one error cell does not make
// the whole area count nothing.
host::Variant evaluateTolerant(host::Worksheet& ws, std::u16string (*formula)(std::u16string_view),
                               std::u16string_view area) {
    host::Variant v = ws.evaluate(formula(area));
    if (v.isError()) v = ws.evaluate(formula(errorTolerant(area)));
    return v;
}

// Adding an error value (or anything but a number) fails like VB's addition.
void add(double& counter, const host::Variant& v) {
    if (!v.isNumber()) host::raise(host::errors::typeMismatch);
    counter += v.number();
}

void setStatus(frmWC& form, std::u16string text) { form.lblStatus.caption = std::move(text); }

// Common course of the three passes for one worksheet's range.
void measureSheet(AddinState& state, frmWC& form, host::Worksheet& ws, std::u16string_view address) {
    measureRange(state, ws, address);
    if (condition([&] { return form.chkIncludeShapes.value; })) countShapeText(state.stats, ws);
}

std::shared_ptr<host::Worksheet> activeWorksheet(AddinState& state) {
    return deref(deref(state.xlApp).activeSheet()).asWorksheet();
}

} // namespace

void measureRange(AddinState& state, host::Worksheet& ws, std::u16string_view address) {
    Statistics& s = state.stats;
    for (const auto& area : disjointAreas(address)) {
        step([&] {
            add(s.totalWords, evaluateTolerant(ws, wordFormula, area));
            if (host::numberText(s.totalWords).starts_with(u"-")) s.totalWords = 0;
        });
        step([&] { add(s.totalChars, evaluateTolerant(ws, charsFormula, area)); });
        step([&] { add(s.totalCharsSpaces, evaluateTolerant(ws, charsSpacesFormula, area)); });
    }
}

void resetCounters(AddinState& state) {
    Statistics& s = state.stats;
    s.totalWords = 0;
    s.totalChars = 0;
    s.totalCharsSpaces = 0;
    s.totalSheetsHidden = 0;
    s.totalSheetsVisible = 0;
}

void countShapeText(Statistics& stats, host::Worksheet& ws) {
    forEachShapeText(ws, false, [&](const ShapeText& text) { addShapeText(stats, text); });
}

void countSheets(AddinState& state, frmWC& form) {
    Statistics& s = state.stats;
    std::shared_ptr<host::Sheets> sheets;
    int count = 0;
    step([&] { sheets = deref(state.xlApp).sheets(); });
    step([&] {
        int n = deref(sheets).count();
        if (n > 32767) host::raise(host::errors::overflow);
        count = n;
    });
    for (int i = 1; i <= count; ++i) {
        // A Visible that cannot be read takes the first branch, as any
        // failing condition does here.
        if (condition([&] { return host::toNumber(deref(deref(sheets).item(i)).visible()) == 0; })) {
            step([&] { setStatus(form, u"Counting Hidden Sheets..." + host::numberText(s.totalSheetsHidden)); });
            step([&] { state.doEvents(); });
            step([&] { s.totalSheetsHidden += 1; });
        } else {
            step([&] { setStatus(form, u"Counting Visible Sheets..." + host::numberText(s.totalSheetsVisible)); });
            step([&] { state.doEvents(); });
            step([&] { s.totalSheetsVisible += 1; });
        }
    }
}

void countActiveSheet(AddinState& state, frmWC& form) {
    form.Frame7.enabled = false;
    resetCounters(state);
    std::shared_ptr<host::Worksheet> ws;
    std::u16string address;
    step([&] { ws = activeWorksheet(state); });
    step([&] { setStatus(form, analysing + deref(ws).name()); });
    step([&] { state.doEvents(); });
    step([&] { address = deref(deref(ws).usedRange()).address(); });
    if (ws) measureSheet(state, form, *ws, address);
    ws.reset();
    setStatus(form, u"Counting...Sheets");
    countSheets(state, form);
    form.Frame7.enabled = true;
}

void countActiveWorkbook(AddinState& state, frmWC& form) {
    form.Frame7.enabled = false;
    form.cmdExit.enabled = false;
    resetCounters(state);
    int count = 0;
    step([&] {
        int n = deref(deref(deref(state.xlApp).activeWorkbook()).worksheets()).count();
        if (n > 32767) host::raise(host::errors::overflow);
        count = n;
    });
    for (int i = 1; i <= count; ++i) {
        std::shared_ptr<host::Worksheet> ws;
        std::u16string address;
        step([&] { ws = deref(deref(state.xlApp).worksheets()).item(i); });
        step([&] { setStatus(form, analysing + deref(ws).name()); });
        step([&] { state.doEvents(); });
        step([&] { address = deref(deref(ws).usedRange()).address(); });
        if (ws) measureSheet(state, form, *ws, address);
    }
    setStatus(form, u"Counting...Sheets");
    step([&] { state.doEvents(); });
    countSheets(state, form);
    form.Frame7.enabled = true;
    form.cmdExit.enabled = true;
}

void countSelectedCells(AddinState& state, frmWC& form) {
    form.Frame7.enabled = false;
    resetCounters(state);
    std::shared_ptr<host::Worksheet> ws;
    std::u16string address;
    step([&] { ws = activeWorksheet(state); });
    step([&] {
        // The part of the selection inside the used range; released as soon
        // as its address is read.
        auto used = deref(deref(deref(state.xlApp).activeSheet()).asWorksheet()).usedRange();
        auto common = deref(state.xlApp).intersect(deref(deref(state.xlApp).selection()), deref(used));
        address = deref(common).address();
    });
    step([&] { setStatus(form, analysing + address); });
    step([&] { state.doEvents(); });
    if (ws) measureSheet(state, form, *ws, address);
    ws.reset();
    setStatus(form, u"Counting...Sheets");
    step([&] { state.doEvents(); });
    countSheets(state, form);
    form.Frame7.enabled = true;
}

} // namespace addin
