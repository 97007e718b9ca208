#include "board/callermail.h"

#include <new>

#include "board/filesource.h"
#include "board/logonfile.h"
#include "platform/boardfiles.h"
#include "platform/console.h"
#include "records/fatal.h"
#include "records/names.h"
#include "records/userbasereader.h"

namespace qb {

bool isListedEntry(const MailEntry& entry) {
  return entry.number != 0 && entry.area >= 0 &&
         entry.area < static_cast<int16_t>(kNoticeAreas);
}

bool findCallerMail(Console& console, BoardFiles& files, NoticeMail& mail) {
  File base =
      openForReading(files, "USERBASE.CTL",
                     "Could not find USERBASE.CTL. (No mail will be found). Abort!\n");
  auto name = readCallerName(files);
  if (!name)
    write(console, "Could not find QUILLBOX.DAT. (No user mail will be found).\n");
  mail.callerName = name.value_or("");
  write(console, "\nSearching for " + mail.callerName + "...");

  FileSource source(base, "USERBASE.CTL", FileSource::kWalkBlock);
  UserBaseReader reader(source);
  mail.baseHeader = reader.header();
  if (mail.baseHeader.generalCount != 0)
    mail.generalMail =
        withRoom("Memory Allocation error 401. Abort!\n", reader.entries());

  mail.callerFound = false;
  // An empty name stands for no caller; it must not match a record without a name.
  if (mail.callerName.empty())
    return false;
  while (auto record = reader.nextUser()) {
    if (!sameName(record->name.text(), mail.callerName))
      continue;
    write(console, "Found!\n");
    mail.callerRecord = *record;
    mail.callerMail = withRoom("Memory Allocation error 402. Abort!\n", reader.entries());
    mail.callerFound = true;
    break;
  }
  return mail.callerFound;
}

void buildAreaMailTable(NoticeMail& mail) {
  AreaMailTable& table = mail.table;
  table.counts.fill(0);
  table.entries.clear();
  withStorage("Memory allocation error O1.  abort!", [&] {
    table.entries.reserve(mail.callerMail.size() + mail.generalMail.size());
  });
  for (const auto* list : {&mail.callerMail, &mail.generalMail})
    for (const MailEntry& entry : *list)
      if (isListedEntry(entry))
        ++table.counts[static_cast<size_t>(entry.area)];
  for (size_t area = 0; area < kNoticeAreas; ++area) {
    if (table.counts[area] == 0)
      continue;
    for (const auto* list : {&mail.callerMail, &mail.generalMail})
      for (const MailEntry& entry : *list)
        if (isListedEntry(entry) && static_cast<size_t>(entry.area) == area)
          table.entries.push_back({entry.number, entry.flags});
  }
}

} // namespace qb
