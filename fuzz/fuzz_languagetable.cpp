// The language table loaded from any file, and looked up by every code it holds.
#include "FuzzSupport.h"
#include "MyTranslate_Language.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Made once per process and rewritten on each run; write() returns the file's path, so every
    // input is loaded as a whole language file.
    static fuzz::InputFile input(QStringLiteral("al_language_info.json"));
    const MyTranslate_Language table(input.write(data, size));
    const QList<Al_Language> rows = table.GET_Al_Language();
    for (qsizetype i = 1; i < rows.size(); ++i) {
        if (rows.at(i - 1).id > rows.at(i).id)
            fuzz::fail("the rows are not in ascending id order");
    }
    for (const Al_Language& row : rows) {
        const Al_Language found = table.get_Al_Language_fromCode(row.code);
        // "auto" is answered with a fixed record of id 0 rather than a table row, so only its code
        // is checked; any other code must come back as its lowest-id row.
        if (found.code != row.code || (row.code != QLatin1String("auto") && found.id > row.id))
            fuzz::fail("a code is not found as its lowest-id row");
    }
    // Whether the table holds this code or not, the answer must carry it: either a matching row or
    // the record {-1, code, code, code}.
    const QString unknown = QStringLiteral("\x01no such code");
    if (table.get_Al_Language_fromCode(unknown).code != unknown)
        fuzz::fail("a code is not answered with a row of that code");
    return 0;
}
