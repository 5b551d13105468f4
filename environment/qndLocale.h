#pragma once

#include <string>

namespace qnd
{
    //! The user's locale identifier followed by ".UTF-8", or "en_US.UTF-8".
    std::string getDefaultLocale();

    //! The locale for numbers and times under an interface language: "C"
    //! for "C" and for languages beginning with "ar", "en", "hi", "ja",
    //! "ko" or "zh", else the language itself.
    std::string numericLocale(const std::string& language);

    //! Applies a locale code the caller already holds (a non-empty
    //! LANGUAGE_CODE replaces it); numbers, times and the catalogue are left
    //! alone.
    void initLocale(const char*& locale);

    //! Chooses the interface language (preferences, else the system locale;
    //! a non-empty LANGUAGE_CODE wins), applies it to the locale and the
    //! environment, and binds the message catalogue under the root. Returns
    //! an empty text.
    std::string setLanguageLocale();
}
