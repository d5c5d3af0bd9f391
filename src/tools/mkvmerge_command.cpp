#include "mkvmerge_command.h"

#include <vector>

#include "command_text.h"

namespace qelvo::tools {

std::string mkvmergeCommand(const state::MuxJob& job, const ToolPaths& tools) {
    std::vector<std::string> pieces{toolCommand(tools, "mkvmerge"), "-o", inQuotes(withSlashes(job.output))};
    // An empty title or chapter path counts as none, as the job's form keeps it.
    if (job.title && !job.title->empty()) {
        pieces.push_back("--title");
        pieces.push_back(inQuotes(*job.title));
    }
    for (const auto& track : job.tracks) {
        if (track.kind == "font") {
            pieces.push_back("--attach-file");
        } else {
            if (!track.lang.empty()) pieces.push_back("--language 0:" + track.lang);
            // A name with blanks must stay one argument.
            std::string name = "0:" + track.name;
            if (!track.name.empty())
                pieces.push_back("--track-name " + (hasWhiteSpace(name) ? inQuotes(name) : name));
        }
        pieces.push_back(inQuotes(withSlashes(track.path)));
    }
    if (job.chapters && !job.chapters->empty()) {
        pieces.push_back("--chapters");
        pieces.push_back(inQuotes(withSlashes(*job.chapters)));
    }
    return joinPieces(pieces);
}

}  // namespace qelvo::tools
