/*
 * Feeds the whole input to uchardet once and folds the charset it names into one of five fixed
 * names; a detector that can't be created or fails on the data also gives GB18030.
 */
#include "lib/subtitle/detect_encoding.h"

#include <uchardet/uchardet.h>

#include <memory>
#include <string>
#include <type_traits>

namespace qelvo::subtitle {

std::string_view detectLegacyEncoding(std::string_view bytes) {
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(uchardet_new(),
                                                                                      uchardet_delete);
    if (!detector || uchardet_handle_data(detector.get(), bytes.data(), bytes.size()) != 0) return "GB18030";
    // Signals the end of input, which uchardet needs before its verdict is read.
    uchardet_data_end(detector.get());
    std::string found = uchardet_get_charset(detector.get());
    // Upper-cases ASCII letters only, independent of locale.
    for (char& c : found)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (found == "BIG5" || found == "BIG5-HKSCS") return "Big5";
    if (found == "SHIFT_JIS" || found == "CP932" || found == "WINDOWS-31J") return "Shift-JIS";
    if (found == "EUC-JP") return "EUC-JP";
    if (found == "EUC-KR" || found == "UHC" || found == "CP949") return "EUC-KR";
    return "GB18030";
}

}  // namespace qelvo::subtitle
