-- Offline delivery for the school-home client. The client catches up from
-- the message archive at every login, so a chat message that the archive
-- already holds for the receiver needs no second, offline copy: without it
-- the server sends each waiting message once instead of twice. Everything the
-- archive does not hold (calls, invitations, group applications, messages
-- without a body) is kept for offline delivery as before.
local jid_split = require "util.jid".split;

local host = module.host;
local xmlns_st_id = "urn:xmpp:sid:0";

module:depends("mam");
module:depends("offline");

-- Before mod_offline stores the copy (priority -1).
module:hook("message/offline/handle", function(event)
	local stanza = event.stanza;
	if stanza.attr.type ~= "chat" or not stanza:get_child("body") then return; end
	local node = event.username or jid_split(stanza.attr.to);
	if not node then return; end
	if stanza:get_child_with_attr("stanza-id", xmlns_st_id, "by", node .. "@" .. host) then
		return true; -- in the receiver's archive
	end
end, 1);
