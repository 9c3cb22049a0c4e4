#pragma once
#include <string>
#include <vector>

#include "document/journal.h"

namespace bl {

class Dos;
class StateFiles;

struct StartRepair {
  std::string dos_path;  // the file the journal belongs to
  RepairReport report;
};

// At start, before anything else: every journal in the state folder whose last change was
// interrupted is repaired (or put aside); what was found is returned for the messages.
// Journals another running BYTELORE holds are left to it.
std::vector<StartRepair> repair_journals(StateFiles& store, Dos& dos, const JournalLimits& limits);

// The message lines (" … ~") that tell the user what a repair did.
std::string repair_message(const StartRepair& repair, const std::string& state_folder);

}  // namespace bl
