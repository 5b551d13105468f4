#pragma once

#include "tl/Path.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

// Private to the listing units: the sequence folding and sorting that the
// listings share.
//
// Membership of a sequence first asks that directory, base name, suffix and
// extension be equal, so only entries with the same four texts can take a
// file. The index keeps, per key, the positions of the entries that may take
// further members, in list order: trying them in that order finds the same
// entry as trying every earlier entry in turn, at the cost of a hash lookup.
// (Merging rewrites only an entry's number, so its key never changes.)
namespace tl
{
    namespace file
    {
        namespace listing
        {
            //! A name read from disk whose number is a wildcard ("####",
            //! "take#3", "%04d") is an ordinary file: it neither joins nor
            //! takes members. Without a number there is nothing to group.
            bool isGroupable(const Path&);

            //! Whether alphasort() in the calling thread orders names as
            //! strcmp() does. It collates by the thread's own locale
            //! (uselocale()), which is the global one only while the thread
            //! has set none.
            bool bytewiseCollation();

            class SeqIndex
            {
            public:
                //! The positions with the path's key, in list order; null when
                //! none.
                const std::vector<size_t>* find(const Path&) const;

                //! Positions must be added in ascending order.
                void add(const Path&, size_t position);

            private:
                static std::string _key(const Path&);

                std::unordered_map<std::string, std::vector<size_t> > _positions;
            };

            //! Offers a file to the entries already listed: `accepts(i)` asks
            //! entry i whether the file is a member of its sequence (and
            //! merges it when so). Returns whether one took it.
            template <typename Accepts>
            bool fold(const SeqIndex& index, const Path& path, Accepts accepts)
            {
                if (const auto* positions = index.find(path))
                {
                    for (size_t i : *positions)
                    {
                        if (accepts(i))
                        {
                            return true;
                        }
                    }
                }
                return false;
            }

            //! Merges members into the path of a sequence entry as
            //! Path::addSeq() would, except that the runs are those of the
            //! frames in ascending order, whatever order the members come
            //! in; they reach the path in finish().
            //!
            //! Growing runs in the order of a directory walk splits a
            //! sequence into thousands of runs before it closes up, and each
            //! frame then costs as much as the runs are long; the frames are
            //! gathered aside and sorted once instead. Meanwhile the path
            //! keeps only its first frame: its text and its membership test
            //! depend on nothing else of its runs. For paths whose number is
            //! a frame, not a wildcard.
            class SeqMerge
            {
            public:
                bool add(Path& entry, const Path& member);
                void finish(Path& entry);

            private:
                bool _started = false;
                // Whether the path's number is its first frame written at
                // its padding, as merging would write it.
                bool _plain = false;
                int64_t _first = 0;
                // The entry's runs before its first member, when they hold
                // more than one frame; else the frames gathered include its own.
                std::vector<FrameSeq> _own;
                std::vector<int64_t> _frames;
            };

            //! Sorts by precomputed keys (one per entry; none: the reading
            //! order stays), descending when reversed, then moves folders
            //! before files. Both passes are stable, so ties keep a defined
            //! order.
            template <typename Entry, typename Key, typename IsDir>
            void sort(
                std::vector<Entry>& entries,
                const std::vector<Key>* keys,
                bool reverse,
                bool directoriesFirst,
                IsDir isDir)
            {
                std::vector<size_t> order(entries.size());
                for (size_t i = 0; i < order.size(); ++i)
                {
                    order[i] = i;
                }
                if (keys)
                {
                    const auto less = [keys](size_t a, size_t b) { return (*keys)[a] < (*keys)[b]; };
                    if (reverse)
                    {
                        std::stable_sort(order.rbegin(), order.rend(), less);
                    }
                    else
                    {
                        std::stable_sort(order.begin(), order.end(), less);
                    }
                }
                if (directoriesFirst)
                {
                    std::stable_partition(
                        order.begin(), order.end(),
                        [&entries, &isDir](size_t i) { return isDir(entries[i]); });
                }
                std::vector<Entry> sorted;
                sorted.reserve(entries.size());
                for (size_t i : order)
                {
                    sorted.push_back(std::move(entries[i]));
                }
                entries.swap(sorted);
            }

            //! sort() by the key that `key` gives each entry.
            template <typename Entry, typename Key, typename IsDir>
            void sortBy(std::vector<Entry>& entries, Key key, bool reverse, bool directoriesFirst, IsDir isDir)
            {
                std::vector<decltype(key(entries.front()))> keys;
                keys.reserve(entries.size());
                for (const auto& entry : entries)
                {
                    keys.push_back(key(entry));
                }
                sort(entries, &keys, reverse, directoriesFirst, isDir);
            }
        }
    }
}
