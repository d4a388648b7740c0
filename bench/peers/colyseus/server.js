// A minimal Colyseus relay room, the peer that hanvel-server's relay is compared with.
//
// Two clients share one "relay" room (at most 2 clients). A client sends "mc" moves;
// the room sends each to both members, as HanvelKordo does, so the work per message is
// the same on both servers; the opponent answers with "ak", sent to both as well.
// No room state: the relay path only (messages are msgpack-encoded by Colyseus).
//
//   node server.js [--port 2567] [--host 127.0.0.1]
'use strict';

const { Server, Room } = require('@colyseus/core');
const { WebSocketTransport } = require('@colyseus/ws-transport');

function arg(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

const port = Number(arg('--port', '2567'));
const host = arg('--host', '127.0.0.1');
if (!/^127\.\d+\.\d+\.\d+$/.test(host) && host !== '::1') {
  console.error(`colyseus-relay: ${host} is not a loopback address`);
  process.exit(2);
}

class RelayPair extends Room {
  onCreate() {
    this.maxClients = 2;
    this.patchRate = null;  // nothing to synchronise: no state patches, no timer
    this.autoDispose = true;
    this.onMessage('mc', (client, move) => this.broadcast('mc', move));
    this.onMessage('ak', (client, ack) => this.broadcast('ak', ack));
  }
}

const server = new Server({
  transport: new WebSocketTransport({ perMessageDeflate: false, maxPayload: 4096 }),
  greet: false,
  gracefullyShutdown: true,
});
server.define('relay', RelayPair);
server.listen(port, host).then(() => {
  console.log(`colyseus-relay: listening on ${host}:${port} (pid ${process.pid})`);
});
