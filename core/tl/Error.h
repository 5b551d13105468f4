#pragma once

#include <stdexcept>

namespace tl
{
    namespace error
    {
        //! Thrown by the text and JSON readers when the input means nothing
        //! they know. The message is always "Cannot parse value".
        class ParseError : public std::invalid_argument
        {
        public:
            ParseError();
        };
    }
}
