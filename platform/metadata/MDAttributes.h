// Names of the metadata attributes the agent reads and queries.
#pragma once

namespace md {

inline constexpr char kMDItemPath[] = "kMDItemPath";
inline constexpr char kMDItemFSName[] = "kMDItemFSName";
inline constexpr char kMDItemDisplayName[] = "kMDItemDisplayName";
inline constexpr char kMDItemFSSize[] = "kMDItemFSSize";
inline constexpr char kMDItemContentModificationDate[] = "kMDItemContentModificationDate";
inline constexpr char kMDItemFSContentChangeDate[] = "kMDItemFSContentChangeDate";
inline constexpr char kMDItemContentType[] = "kMDItemContentType";
inline constexpr char kMDItemContentTypeTree[] = "kMDItemContentTypeTree";
inline constexpr char kMDItemPixelWidth[] = "kMDItemPixelWidth";
inline constexpr char kMDItemPixelHeight[] = "kMDItemPixelHeight";
inline constexpr char kMDItemPageWidth[] = "kMDItemPageWidth";
inline constexpr char kMDItemPageHeight[] = "kMDItemPageHeight";
inline constexpr char kMDItemNumberOfPages[] = "kMDItemNumberOfPages";
inline constexpr char kMDItemKeywords[] = "kMDItemKeywords";
inline constexpr char kMDItemOMUserTags[] = "kMDItemOMUserTags";
inline constexpr char kMDItemTextContent[] = "kMDItemTextContent";
inline constexpr char kMDItemSupportFileType[] = "kMDItemSupportFileType";

} // namespace md
