/*
 * Lists the journals in the state folder and scans the newest segment of each for a change that
 * was begun but not closed. For such a journal the path stored in the segment is opened again and
 * the file's identity is compared with the journal id. On a match a Journal attached to the open
 * file fills in the report; otherwise the journal's files are renamed out of the way. The
 * collected reports are later turned into message text one at a time.
 */
#include "document/journal_repair.h"

#include <cstring>
#include <memory>
#include <set>

#include "document/change_target.h"
#include "platform/dos.h"
#include "platform/state_files.h"
#include "screen/messages.h"

namespace bl {

namespace {

// The journal ids with segments, and for each its newest segment.
std::vector<std::pair<std::string, std::string>> journals(StateFiles& store) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const StateEntry& e : store.list("")) {
    const size_t dot = e.name.find('.');
    if (dot == std::string::npos || !e.name.ends_with(".journal")) continue;
    const std::string id = e.name.substr(0, dot);
    // "<device>-<inode>"; journals put aside have a word in front.
    if (id.find_first_not_of("0123456789-") != std::string::npos || id.find('-') == std::string::npos) continue;
    if (!out.empty() && out.back().first == id) out.back().second = e.name;  // names sort by id, then index
    else out.emplace_back(id, e.name);
  }
  return out;
}

// True when the newest segment ends inside a change, or cannot be read at all.
bool interrupted(StateFile& segment, std::string& dos_path) {
  const SegmentScan scan = scan_segment(segment);
  // With no readable frame dos_path stays empty, which leads the caller to put the journal aside.
  if (scan.frames.empty()) return true;
  const std::vector<uint8_t>& head = scan.frames[0].payload;
  // The path runs from behind the first zero byte to the payload's end: in 10 bytes with the zero
  // at index 3 it is the last 6.
  const auto* zero = static_cast<const uint8_t*>(std::memchr(head.data(), 0, head.size()));
  if (zero != nullptr)
    dos_path.assign(reinterpret_cast<const char*>(zero + 1), static_cast<size_t>(head.data() + head.size() - (zero + 1)));
  // Change numbers begun and not yet closed: begin 1, end 1, begin 2 leaves 2 in the set, so the
  // segment counts as interrupted.
  std::set<uint64_t> open;
  for (const Frame& f : scan.frames) {
    if (f.header.type == static_cast<uint16_t>(FrameType::begin)) open.insert(f.header.change);
    if (f.header.type == static_cast<uint16_t>(FrameType::end) ||
        f.header.type == static_cast<uint16_t>(FrameType::abandoned))
      open.erase(f.header.change);
  }
  return !open.empty() || scan.end == ScanEnd::corrupt || scan.end == ScanEnd::other_version;
}

}  // namespace

std::vector<StartRepair> repair_journals(StateFiles& store, Dos& dos, const JournalLimits& limits) {
  std::vector<StartRepair> out;
  if (!store.ready()) return out;
  // The list is complete before the loop starts, so the renames below cannot disturb it.
  for (const auto& [id, newest] : journals(store)) {
    std::unique_ptr<StateFile> segment = store.open(newest, false);
    std::string dos_path;
    if (!segment || !interrupted(*segment, dos_path)) continue;
    // The scan's hold on the segment ends here, before its file is renamed or the journal
    // attached.
    segment.reset();
    StartRepair repair{dos_path, {}};
    const DosResult<int16_t> handle = dos_path.empty() ? DosResult<int16_t>{DosError::file_not_found}
                                                       : dos.open(dos_path, OpenMode::read_write);
    std::optional<FileIdentity> identity;
    if (handle.ok()) {
      // A path can name a different file by now, so only an identity that yields the same journal
      // id lets the repair go on.
      const DosResult<FileIdentity> r = dos.identity(handle.value);
      if (r.ok() && journal_id(r.value) == id) identity = r.value;
    }
    if (!identity) {
      // The file is gone or is another file now: the journal is put aside, never applied.
      if (handle.ok()) (void)dos.close(handle.value);
      // The dot keeps id 2-7 from taking in the files of 2-71. The new prefix holds letters, so
      // journals() passes over these files at the next start.
      for (const StateEntry& e : store.list(id + "."))
        if (!e.name.ends_with(".lock")) (void)store.rename(e.name, "kept-" + e.name);
      repair.report.what = RepairReport::What::kept_aside;
      out.push_back(repair);
      continue;
    }
    DosChangeTarget target(dos, handle.value);
    Journal journal(store, target, id, dos_path, limits);
    // The target works through the handle, which therefore stays open until attach has returned.
    const bool ours = journal.attach(repair.report);
    // A repair is not reported as done when closing the file fails; a journal that needed none
    // stays without a message.
    if (dos.close(handle.value) != DosError::none && repair.report.what != RepairReport::What::none)
      repair.report.what = RepairReport::What::failed;
    if (ours && repair.report.what != RepairReport::What::none) out.push_back(repair);
  }
  return out;
}

std::string repair_message(const StartRepair& repair, const std::string& state_folder) {
  const std::string change = repair.report.label.empty() ? "a change" : "\"" + repair.report.label + "\"";
  const std::string file = line_with_path(" ", repair.dos_path.empty() ? "?" : repair.dos_path, ": ~");
  using What = RepairReport::What;
  switch (repair.report.what) {
    case What::restored_before:
      return file + " " + change + " was interrupted. ~ The file is restored to its state before it. ~";
    case What::restored_after:
      return file + " " + change + " was interrupted. ~ It was completed: the file is in its state after it. ~";
    // Where repair_journals sets this result no journal was attached and no label is known, so the
    // text says just "a change".
    case What::kept_aside:
      return file + " a change was interrupted, but the file has changed since. ~ The journal was not applied;" +
             " it is kept aside in ~" + line_with_path(" ", state_folder, " ~");
    case What::refused:
      return file + " its journal is damaged or of another version. ~ It was not applied;" +
             " it is kept aside in ~" + line_with_path(" ", state_folder, " ~");
    case What::failed:
      return file + " " + change + " was interrupted and could not be repaired now. ~" +
             " The repair is tried again at the next start. ~";
    case What::none:
      break;
  }
  return {};
}

}  // namespace bl
