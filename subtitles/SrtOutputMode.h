#pragma once

// The layout of an exported subtitle text, carried as an int. Values other than these
// four are written like OnlyTranslation.
enum SrtOutputMode {
    OnlyRaw = -1,          // the source text only
    OnlyTranslation = 0,   // the translation only
    TranslationBelow = 1,  // the source text, then the translation
    TranslationAbove = 2,  // the translation, then the source text
};
