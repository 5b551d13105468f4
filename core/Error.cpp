/*
 * Gives a parse error its fixed message through std::invalid_argument.
 */
#include "tl/Error.h"

namespace tl
{
    namespace error
    {
        ParseError::ParseError() :
            std::invalid_argument("Cannot parse value")
        {}
    }
}
