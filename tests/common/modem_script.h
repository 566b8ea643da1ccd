// The script the translator writes for a bid sheet, built line by line for
// byte-exact checks: the header, two lines for each bid line, the footer.
#pragma once

#include <string>
#include <vector>

namespace modem_script {

// Inline, so that other files' statics built from them see them initialised.
inline const std::string Header = "PROC MAIN\r\nTRANSMIT \"5^M\"\r\nWAITFOR \"FOS >\"\r\n";
inline const std::string Footer =
    "TRANSMIT \"X^M\"\r\nWAITFOR \"FOS\"\r\nTRANSMIT \"9^M\"\r\nWAITFOR \"FOS >\"\r\n"
    "TRANSMIT \"C\"\r\nENDPROC\r\n";

// The two lines each bid line becomes.
std::string BidLines(const std::vector<std::string>& bids);

// A whole script: Header, the bid lines, Footer.
std::string Script(const std::vector<std::string>& bids);

}  // namespace modem_script
