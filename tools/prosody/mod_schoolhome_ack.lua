-- Per-message acknowledgement for the school-home client. Each chat or group
-- message a local client sends gets, once the server has taken it on, a
-- message back whose <received xmlns='urn:xmpp:receipts'/> names the
-- message's id. A one-to-one message to an account this host does not hold is
-- refused with item-not-found instead of being stored or acknowledged.
local st = require "util.stanza";
local jid_split = require "util.jid".split;
local usermanager = require "core.usermanager";

local host = module.host;

local function acknowledge(origin, id)
	if origin.destroyed then return; end
	origin.send(st.message({ from = host, to = origin.full_jid, id = id .. "_ack" })
		:tag("body"):text(id):up()
		:tag("received", { xmlns = "urn:xmpp:receipts" }):text(id):up()
		:tag("no-store", { xmlns = "urn:xmpp:hints" }));
end

module:hook("pre-message/bare", function(event)
	local origin, stanza = event.origin, event.stanza;
	local kind = stanza.attr.type;
	if kind ~= "chat" and kind ~= "groupchat" then return; end
	local id = stanza.attr.id;
	if not id or not stanza:get_child("body") then return; end
	local node, to_host = jid_split(stanza.attr.to);
	if kind == "chat" and to_host == host and not (node and usermanager.user_exists(node, host)) then
		origin.send(st.error_reply(stanza, "cancel", "item-not-found"));
		return true;
	end
	event.schoolhome_ack = id;
end, 10);

-- Last of the preprocessing: the message is routed here, as the router would
-- route it next, and acknowledged at once after, so that an error answer of
-- the route reaches the sender before the acknowledgement and the
-- acknowledgement does not wait for another turn of the server's loop.
module:hook("pre-message/bare", function(event)
	local id = event.schoolhome_ack;
	if not id then return; end
	local origin, stanza = event.origin, event.stanza;
	local _, to_host = jid_split(stanza.attr.to);
	local target = to_host and prosody.hosts[to_host];
	if event.to_self or not target then
		-- Left to the router (a message to oneself, or off this server).
		module:add_timer(0, function() acknowledge(origin, id); end);
		return;
	end
	if not target.events.fire_event("message/bare", event) then
		-- As the router answers a message nobody handled.
		origin.send(st.error_reply(stanza, "cancel", "service-unavailable"));
	end
	acknowledge(origin, id);
	return true;
end, -1000);
