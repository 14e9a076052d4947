-- Group rules of the school-home client on the multi-user chat host.
--  * <iq type='get'><query xmlns='urn:schoolhome:group'/></iq> to a room tells
--    its name, description, flags and affiliations, to members (any user for
--    public rooms); banned users learn nothing. The same query with a room
--    attribute (the room's node) may go to the service's own address: a user
--    who blocked a room (its address on the user's block list) still reads
--    the room's record that way.
--  * <message><apply xmlns='urn:schoolhome:group' name='...'>reason</apply>
--    </message> to a room is an application to join: it is handed to the
--    room's owners, with the applicant named by the server, never by the
--    applicant.
local st = require "util.stanza";
local jid_bare = require "util.jid".bare;
local jid_join = require "util.jid".join;

local NS = "urn:schoolhome:group";
local mod_muc = module:depends("muc");
local get_room = mod_muc.get_room_from_jid;

local function describe_room(event, room_jid)
	local origin, stanza = event.origin, event.stanza;
	if stanza.attr.type ~= "get" then
		origin.send(st.error_reply(stanza, "cancel", "bad-request"));
		return true;
	end
	local room = room_jid and get_room(room_jid);
	if not room then
		origin.send(st.error_reply(stanza, "cancel", "item-not-found"));
		return true;
	end
	local from = jid_bare(stanza.attr.from);
	local affiliation = room:get_affiliation(from);
	if affiliation == "outcast" or (not room:get_public() and not affiliation) then
		origin.send(st.error_reply(stanza, "auth", "forbidden"));
		return true;
	end
	local manager = affiliation == "owner" or affiliation == "admin";
	local reply = st.reply(stanza):tag("query", {
		xmlns = NS;
		name = room:get_name() or "";
		description = room:get_description() or "";
		public = tostring(room:get_public() and true or false);
		membersonly = tostring(room:get_members_only() and true or false);
		invites = tostring(room:get_allow_member_invites() and true or false);
	});
	for jid, a in room:each_affiliation() do
		if a ~= "outcast" or manager then
			reply:tag("item", { jid = jid, affiliation = a }):up();
		end
	end
	origin.send(reply);
	return true;
end

module:hook("iq/bare", function(event)
	if not event.stanza:get_child("query", NS) then return; end
	return describe_room(event, jid_bare(event.stanza.attr.to));
end, 10);

module:hook("iq/host", function(event)
	local query = event.stanza:get_child("query", NS);
	if not query then return; end
	local node = query.attr.room;
	local room_jid = node and node ~= "" and jid_join(node, module.host) or nil;
	return describe_room(event, room_jid);
end, 10);

module:hook("message/bare", function(event)
	local origin, stanza = event.origin, event.stanza;
	local apply = stanza:get_child("apply", NS);
	if not apply then return; end
	local room = get_room(jid_bare(stanza.attr.to));
	if not room then
		origin.send(st.error_reply(stanza, "cancel", "item-not-found"));
		return true;
	end
	local from = jid_bare(stanza.attr.from);
	local affiliation = room:get_affiliation(from);
	if affiliation == "outcast" or not room:get_public() then
		origin.send(st.error_reply(stanza, "auth", "forbidden"));
		return true;
	end
	for owner in room:each_affiliation("owner") do
		module:send(st.message({ from = room.jid, to = owner, type = "normal" })
			:tag("apply", { xmlns = NS, applicant = from, name = apply.attr.name })
			:text(apply:get_text() or ""):up());
	end
	return true;
end, 10);
