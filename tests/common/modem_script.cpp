/*
 * Builds the expected script by plain concatenation, one TRANSMIT and WAITFOR pair for each bid in
 * the order given, duplicates included.
 */
#include "common/modem_script.h"

namespace modem_script {

std::string BidLines(const std::vector<std::string>& bids) {
    std::string lines;
    for (const std::string& bid : bids)
        lines += "TRANSMIT \"" + bid + "^M\"\r\nWAITFOR \"FOS >\"\r\n";
    return lines;
}

std::string Script(const std::vector<std::string>& bids) {
    return Header + BidLines(bids) + Footer;
}

}  // namespace modem_script
