#pragma once

#include "tl/FrameSeq.h"
#include "tl/Range.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tl
{
    namespace file
    {
        //! Options that steer how a path text is split.
        struct PathOptions
        {
            //! A '-' directly in front of a number makes it negative.
            bool seqNegative = true;

            //! The longest number, in characters without the '-', taken as a frame.
            size_t seqMaxDigits = 9;

            bool operator == (const PathOptions&) const;
            bool operator != (const PathOptions&) const;
        };

        //! A path text kept whole, with the spans of its parts:
        //! protocol, directory, base name, number, suffix, extension, request.
        //! For example "file:///seq/a.0001_l.exr?x=1" splits into "file://",
        //! "/seq/", "a.", "0001", "_l", ".exr" and "?x=1".
        class Path
        {
        public:
            Path();
            Path(const std::string&, const PathOptions& = PathOptions());
            Path(
                const std::string& directory,
                const std::string& fileName,
                const PathOptions& = PathOptions());

            Path(const Path&) = default;
            Path& operator = (const Path&) = default;

            //! The moved-from path is left empty, like a default path.
            Path(Path&&) noexcept;
            Path& operator = (Path&&) noexcept;

            //! The characters a frame number is made of.
            static const std::string numbers;

            //! Slash and backslash.
            static const std::string pathSeparators;

            //! Position and length into the text.
            using Span = std::pair<size_t, size_t>;

            //! The span of an absent part.
            static constexpr Span _invalid = Span(std::string::npos, std::string::npos);

            //! \name Parts
            ///@{

            const std::string& get() const;
            std::string getProtocol() const;
            std::string getDirectory() const;
            std::string getBaseName() const;
            std::string getNumber() const;
            std::string getSuffix() const;
            std::string getExtension() const;
            std::string getRequest() const;
            int getPadding() const;
            const std::vector<FrameSeq>& getSeq() const;
            const std::optional<math::Range<int64_t> >& getFrames() const;
            const PathOptions& getOptions() const;

            //! Base name, number, suffix and extension, after the protocol and
            //! directory when asked for; never the request.
            std::string getFileName(bool directory = true) const;

            ///@}

            //! \name Queries
            ///@{

            bool isAbsolute() const;

            //! Whether the lower-cased extension (with its dot) is one of the
            //! given ones; an empty list accepts everything.
            bool testExt(const std::vector<std::string>&) const;

            //! Whether the number is a wildcard ("####") or a printf pattern ("%04d").
            bool hasSeqWildcard() const;

            //! Whether the other path is a file of this path's sequence.
            bool sequence(const Path&) const;

            ///@}

            //! \name Editing
            //! Each text setter joins the parts with one replaced and parses
            //! the whole text again.
            ///@{

            void setOptions(const PathOptions&);
            void setProtocol(const std::string&);
            void setDirectory(const std::string&);
            void setBaseName(const std::string&);
            void setNumber(const std::string&);
            void setSuffix(const std::string&);
            void setExtension(const std::string&);
            void setRequest(const std::string&);
            void setFileName(const std::string&);
            void setPadding(int);

            void setFrames(const math::Range<int64_t>&);
            void setSeq(const std::vector<FrameSeq>&);
            void _setSeq(const std::vector<FrameSeq>&);

            //! Merge the frames of a path of the same sequence; false, with
            //! nothing changed, for any other path.
            bool addSeq(const Path&);

            //! Regroup the frames of several runs into the fewest runs.
            void normalizeSeq();

            ///@}

        private:
            enum class Part { Protocol, Directory, BaseName, Number, Suffix, Extension, Request };

            std::string_view _view(const Span&) const;
            std::string _text(const Span&) const;
            void _clearParts();
            void _parse(const PathOptions&);
            void _setFrame(int64_t);
            void _updateFrames();
            void _replace(Part, const std::string&, bool keepSeq);

            std::string _path;
            PathOptions _options;
            Span _protocol = _invalid;
            Span _directory = _invalid;
            Span _baseName = _invalid;
            Span _suffix = _invalid;
            Span _number = _invalid;
            int _padding = 0;
            Span _extension = _invalid;
            Span _request = _invalid;
            std::vector<FrameSeq> _seq;
            std::optional<math::Range<int64_t> > _frames;
        };

        void to_json(nlohmann::json&, const PathOptions&);
        void from_json(const nlohmann::json&, PathOptions&);

        //! The text, the options and the frame range only; the runs read back
        //! as one run over that range.
        void to_json(nlohmann::json&, const Path&);
        void from_json(const nlohmann::json&, Path&);
    }
}
