#pragma once

#include <QMetaType>
#include <QString>

// One row of the language table: the language code a document stores and the
// translation service takes, with the names the language boxes and the cost preview show.
struct Al_Language
{
    int id = 0;
    QString zh;   // Chinese name
    QString en;   // English name
    QString code; // code sent to the translation service

    friend bool operator==(const Al_Language& a, const Al_Language& b)
    {
        return a.id == b.id && a.zh == b.zh && a.en == b.en && a.code == b.code;
    }
    friend bool operator!=(const Al_Language& a, const Al_Language& b) { return !(a == b); }
};

// The language boxes keep each entry's whole record as item data.
Q_DECLARE_METATYPE(Al_Language)
