#pragma once

#include <filesystem>

namespace tl
{
    namespace file
    {
        //! Creates a new folder, private to the user, under the temporary
        //! folder of the environment (TEMP, TMP, TMPDIR, else /tmp, /var/tmp,
        //! /usr/tmp). Throws std::filesystem::filesystem_error on failure.
        std::filesystem::path createTmpDir();

        //! Owns a temporary folder and removes it, with its contents, when
        //! destroyed. Movable, not copyable: only one owner removes it.
        class TmpDir
        {
        public:
            TmpDir();
            ~TmpDir();

            TmpDir(const TmpDir&) = delete;
            TmpDir& operator=(const TmpDir&) = delete;
            TmpDir(TmpDir&&) noexcept;
            TmpDir& operator=(TmpDir&&);

            //! Removes the folder now; does nothing when none is held.
            void remove();

            //! Empty once removed.
            const std::filesystem::path& getPath() const;

        private:
            std::filesystem::path _path;
        };
    }
}
