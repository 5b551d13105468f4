// DirListOptions read from any JSON document: what was read writes and reads
// back equal, the written form has its ten keys, and a "Sort" text that names
// no key keeps the previous one.

#include "FuzzCheck.h"

#include "tl/DirList.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace
{
    using tl::file::DirListOptions;
    using tl::file::DirListSort;

    void checkDocument(const nlohmann::json& json)
    {
        DirListOptions options;
        options.sort = DirListSort::Time;
        try
        {
            from_json(json, options);
        }
        catch (const nlohmann::json::exception&)
        {
            return;
        }
        FUZZ_CHECK(json.is_object());
        DirListSort sort = DirListSort::Time;
        if (!tl::file::from_string(json.at("Sort").get<std::string>(), sort))
            FUZZ_CHECK(options.sort == DirListSort::Time);
        FUZZ_CHECK(options.sort == sort);

        nlohmann::json written;
        to_json(written, options);
        FUZZ_CHECK(written.is_object() && 10 == written.size());
        FUZZ_CHECK(written.at("SeqMaxDigits").is_number_unsigned());
        DirListOptions back;
        back.sort = options.sort == DirListSort::Name ? DirListSort::Size : DirListSort::Name;
        from_json(nlohmann::json::parse(written.dump()), back);
        FUZZ_CHECK(back == options);
        FUZZ_CHECK(!(back != options));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_discarded())
        checkDocument(json);
    return 0;
}
