#include "quillinfo/jsonreport.h"

#include "quillinfo/json.h"
#include "records/userbasecodec.h"
#include "records/version.h"

namespace qb {
namespace {

void field(JsonWriter& json, std::string_view key, std::string_view boardText) {
  json.key(key);
  json.boardText(boardText);
}

void field(JsonWriter& json, std::string_view key, int64_t value) {
  json.key(key);
  json.number(value);
}

void flag(JsonWriter& json, std::string_view key, bool value) {
  json.key(key);
  json.boolean(value);
}

void optionalText(JsonWriter& json, std::string_view key,
                  const std::optional<std::string>& text) {
  json.key(key);
  if (text)
    json.boardText(*text);
  else
    json.null();
}

void begin(JsonWriter& json) {
  json.beginObject();
  json.key("quillinfo");
  json.string(kVersion);
}

void configuration(JsonWriter& json, const QuillinfoState& state) {
  const ControlHeader& h = state.control.header;
  json.key("configuration");
  json.beginObject();
  json.key("areas");
  json.beginArray();
  for (size_t i = 0; i < areaCount(h.areaList).value_or(0); ++i)
    json.number(h.areaList[i]);
  json.endArray();
  field(json, "format", h.noticeFormat);
  json.key("colours");
  if (h.coloursConfigured != 0) {
    json.beginArray();
    for (const ColourPair& pair : h.colourPairs) {
      json.beginArray();
      json.number(pair.first);
      json.number(pair.second);
      json.endArray();
    }
    json.endArray();
  } else {
    json.null();
  }
  flag(json, "showReceived", h.showReceived != 0);
  field(json, "receivedNoteValue", h.receivedNoteValue);
  flag(json, "receivedNote", h.showReceived == 0 && h.receivedNoteValue == 0);
  flag(json, "productLine", h.showCopyright != 0);
  field(json, "link", h.linkText.text());
  field(json, "mail", h.mailText.text());
  field(json, "nomail", h.nomailText.text());
  field(json, "path", h.pathText.text());
  field(json, "users", h.userFilePath.text());
  json.endObject();

  json.key("mailSys");
  if (state.mailSys) {
    json.beginObject();
    field(json, "net", state.mailSys->ownNet);
    field(json, "node", state.mailSys->ownNode);
    field(json, "netmailDirectory", state.mailSys->netmailPath);
    json.endObject();
  } else {
    json.null();
  }
}

void area(JsonWriter& json, const AreaView& view) {
  json.beginObject();
  field(json, "area", view.number);
  json.key("kind");
  json.string(kindName(view.kind));
  flag(json, "netmail", view.netmail);
  field(json, "directory", view.directory);
  flag(json, "directoryFound", view.directoryFound);
  optionalText(json, "title", view.title);
  field(json, "messages", static_cast<int64_t>(view.numbers.size()));
  field(json, "lowest", view.numbers.empty() ? 0 : view.numbers.front());
  field(json, "highest", view.numbers.empty() ? 0 : view.numbers.back());
  if (view.configured) {
    field(json, "lastExamined", view.lastExamined);
    field(json, "lastAddressee", view.lastAddressee);
    flag(json, "rescanPending", view.rescanPending);
  }
  json.endObject();
}

void areas(JsonWriter& json, std::string_view key, const std::vector<AreaView>& views) {
  json.key(key);
  json.beginArray();
  for (const AreaView& view : views)
    area(json, view);
  json.endArray();
}

void pairs(JsonWriter& json, std::string_view key, const std::vector<NamePair>& list,
           std::string_view first, std::string_view second) {
  json.key(key);
  json.beginArray();
  for (const NamePair& pair : list) {
    json.beginObject();
    field(json, first, pair.firstName.text());
    field(json, second, pair.secondName.text());
    json.endObject();
  }
  json.endArray();
}

void rules(JsonWriter& json, const ControlFile& control) {
  json.key("rules");
  json.beginObject();
  json.key("netmail");
  json.beginArray();
  for (const NetmailRule& rule : control.netmailRules) {
    json.beginObject();
    field(json, "name", rule.name.text());
    field(json, "net", rule.net);
    field(json, "node", rule.node);
    flag(json, "crash", rule.crash != 0);
    flag(json, "move", rule.move != 0);
    json.endObject();
  }
  json.endArray();
  pairs(json, "alias", control.aliases, "from", "to");
  pairs(json, "alert", control.alerts, "user", "addressee");
  pairs(json, "general", control.generals, "from", "to");
  json.endObject();
}

void messageFields(JsonWriter& json, int16_t areaNumber, uint16_t number,
                   uint16_t flags) {
  field(json, "area", areaNumber);
  field(json, "number", number);
  flag(json, "private", (flags & kEntryPrivate) != 0);
  flag(json, "received", (flags & kEntryReceived) != 0);
}

void headerFields(JsonWriter& json, const std::optional<MessageHeader>& header) {
  auto text = [&](std::string_view key, auto member) {
    json.key(key);
    if (header)
      json.boardText(((*header).*member).text());
    else
      json.null();
  };
  text("from", &MessageHeader::fromName);
  text("to", &MessageHeader::toName);
  text("subject", &MessageHeader::subject);
}

void entry(JsonWriter& json, const EntryView& view) {
  json.beginObject();
  messageFields(json, view.entry.area, view.entry.number, view.entry.flags);
  flag(json, "general", view.general);
  flag(json, "shown", view.shown);
  flag(json, "exists", view.header.has_value());
  flag(json, "receivedSince", view.receivedSince);
  optionalText(json, "areaTitle", view.areaTitle);
  headerFields(json, view.header);
  json.endObject();
}

void entries(JsonWriter& json, std::string_view key,
             const std::vector<EntryView>& views) {
  json.key(key);
  json.beginArray();
  for (const EntryView& view : views)
    entry(json, view);
  json.endArray();
}

} // namespace

std::string reportJson(const QuillinfoState& state, const Report& report) {
  JsonWriter json;
  begin(json);
  configuration(json, state);
  areas(json, "areas", report.areas);
  areas(json, "otherAreas", report.otherAreas);
  rules(json, state.control);
  json.key("userIndex");
  json.beginObject();
  field(json, "userFileLength", state.control.userIndex.userFileLength);
  json.key("names");
  json.beginArray();
  for (const UserName& name : state.control.userIndex.names)
    json.boardText(name.text());
  json.endArray();
  json.endObject();
  json.key("userBase");
  if (state.baseFound) {
    json.beginObject();
    entries(json, "general", report.general);
    json.key("users");
    json.beginArray();
    for (const UserView& user : report.users) {
      json.beginObject();
      field(json, "name", user.name);
      entries(json, "entries", user.entries);
      json.endObject();
    }
    json.endArray();
    json.endObject();
  } else {
    json.null();
  }
  json.endObject();
  return json.finish();
}

std::string inquiryJson(const UserInquiry& inquiry) {
  JsonWriter json;
  begin(json);
  json.key("user");
  json.beginObject();
  field(json, "name", inquiry.name);
  flag(json, "boardUser", inquiry.boardUser);
  optionalText(json, "record", inquiry.record);
  field(json, "notice", inquiry.notice);
  entries(json, "listed", inquiry.listed);
  json.key("notListed");
  json.beginArray();
  for (const UnlistedMessage& message : inquiry.notListed) {
    json.beginObject();
    messageFields(json, message.area, message.number,
                  message.header.attribute & kEntryFlagMask);
    headerFields(json, message.header);
    json.key("reason");
    json.string(reasonCode(message.reason));
    field(json, "detail", message.detail);
    json.endObject();
  }
  json.endArray();
  json.endObject();
  json.endObject();
  return json.finish();
}

} // namespace qb
