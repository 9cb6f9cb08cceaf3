// The members of cRegistry that register a file type for a program in the
// shell. Every value is written for the classes root and again under
// HKEY_LOCAL_MACHINE\SOFTWARE\Classes.
#include "registry/RegistryApi.h"
#include "registry/cRegistry.h"

namespace registry {

namespace {

// Runs one statement; one that fails is skipped and the next one runs.
template <class F> void skipOnFailure(F&& statement) noexcept {
    try {
        statement();
    } catch (...) {
    }
}

} // namespace

void cRegistry::writeClassValue(const std::u16string& text) {
    ClassKey(api::HKEY_CLASSES_ROOT);
    Value(text);
    std::u16string section = SectionKey();
    ClassKey(api::HKEY_LOCAL_MACHINE);
    SectionKey(u"SOFTWARE\\Classes\\" + section);
    Value(text);
    SectionKey(section);
}

void cRegistry::CreateEXEAssociation(const std::u16string& programPath, const std::u16string& className,
                                     const std::u16string& classDescription, const std::u16string& extension,
                                     const std::u16string& openText, bool withPrint, const std::u16string& printText,
                                     bool withNew, const std::u16string& newText, bool withInstall,
                                     const std::u16string& installText, std::int32_t defaultIconIndex) {
    std::u16string program = programPath;
    auto first = program.find_first_not_of(u' ');
    program = first == std::u16string::npos ? u"" : program.substr(first, program.find_last_not_of(u' ') - first + 1);
    if (program.empty() || program.front() != u'"') program = u'"' + program;
    if (program.back() != u'"') program += u'"';
    auto verb = [&](const std::u16string& name, const std::u16string& text, const std::u16string& defaultText,
                    const std::u16string& switchText) {
        SectionKey(className + u"\\shell\\" + name);
        ValueKey(u"");
        writeClassValue(text.empty() ? defaultText : text);
        SectionKey(className + u"\\shell\\" + name + u"\\command");
        writeClassValue(program + u" " + switchText + u"\"%1\"");
    };

    SectionKey(u"." + extension);
    ValueType(static_cast<std::int32_t>(api::REG_SZ));
    ValueKey(u"");
    writeClassValue(className);
    SectionKey(className);
    writeClassValue(classDescription);
    verb(u"open", openText, u"&Open", u"");
    // In this order, not the order of the arguments.
    if (withPrint) verb(u"print", printText, u"&Print", u"/p ");
    if (withInstall) verb(u"add", installText, u"&Install " + extension, u"/a ");
    if (withNew) verb(u"new", newText, u"&New", u"/n ");
    if (defaultIconIndex >= 0) {
        SectionKey(className + u"\\DefaultIcon");
        std::string index = std::to_string(defaultIconIndex);
        writeClassValue(program + u"," + std::u16string(index.begin(), index.end()));
    }
}

void cRegistry::CreateAdditionalEXEAssociations(const std::u16string& className,
                                                const std::vector<std::u16string>& items) {
    if (items.size() % 3 != 0)
        raise(errAssociationItems,
              u"Invalid parameter list passed to CreateAdditionalEXEAssociations - expected Name/Text/Command");
    SectionKey(className);
    if (!KeyExists())
        raise(errAssociationClass, u"Error - attempt to create additional associations before class defined.");
    // Each statement on its own: one that fails is skipped, unreported.
    for (size_t i = 0; i < items.size(); i += 3) {
        skipOnFailure([&] { ValueType(static_cast<std::int32_t>(api::REG_SZ)); });
        skipOnFailure([&] { SectionKey(className + u"\\shell\\" + items[i]); });
        skipOnFailure([&] { ValueKey(u""); });
        skipOnFailure([&] { writeClassValue(items[i + 1]); });
        skipOnFailure([&] { SectionKey(className + u"\\shell\\" + items[i] + u"\\command"); });
        skipOnFailure([&] { ValueKey(u""); });
        skipOnFailure([&] { writeClassValue(items[i + 2]); });
    }
}

} // namespace registry
