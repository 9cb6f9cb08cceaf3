#include "Books.h"

namespace books {

std::shared_ptr<WorkbookModel> report() {
    return BookBuilder(u"Report.xlsx")
        .worksheet(u"Notes")
        .cell(u"A1", u"The quick brown fox")
        .cell(u"B2", u"  jumps   over ")
        .cell(u"C3", 42)
        .cell(u"B3", u"the lazy dog")
        .cell(u"D5", host::ErrorValue::NA)
        .cell(u"E6", true)
        .shape(textBox(u"A text box with six words"))
        .shape(group({textBox(u"grouped words"), picture()}))
        .select(u"B2:C3")
        .activate()
        .worksheet(u"Hidden", 0)
        .cell(u"A1", u"secret words here")
        .chartSheet(u"Chart1")
        .worksheet(u"Very", 2)
        .cell(u"C2", u"Ünïcödé text")
        .build();
}

} // namespace books
