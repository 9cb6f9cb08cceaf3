/*
 * Converts Variants the way late-bound VB coercions do. Numbers use Excel's General text, Booleans
 * become True/False or -1/0, and an empty Variant becomes empty text or zero. Errors read "Error"
 * plus their CVErr number, and converting text or an error value to a number raises type mismatch.
 */
#include "host/Variant.h"

#include "host/HostError.h"
#include "host/NumberText.h"

#include <cmath>

namespace host {

std::u16string toText(const Variant& v) {
    switch (v.kind()) {
    case Variant::Kind::Empty: return {};
    case Variant::Kind::Number: return numberText(v.number());
    case Variant::Kind::Text: return v.text();
    case Variant::Kind::Boolean: return v.boolean() ? u"True" : u"False";
    case Variant::Kind::Error: {
        std::string n = std::to_string(static_cast<int>(v.error()));
        return u"Error " + std::u16string(n.begin(), n.end());
    }
    }
    return {};
}

double toNumber(const Variant& v) {
    switch (v.kind()) {
    case Variant::Kind::Empty: return 0;
    case Variant::Kind::Number: return v.number();
    case Variant::Kind::Boolean: return v.boolean() ? -1 : 0;
    default: raise(errors::typeMismatch);
    }
}

} // namespace host
