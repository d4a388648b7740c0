// A minimal Colyseus room that relays moves ("mc") and acknowledgements ("ak") to
// both of its two clients, as hanvel-server's HanvelKordo room does.
// Usage: node server.js [PORT]   (prints "listening PORT")
const { Server, Room } = require("@colyseus/core");
const { WebSocketTransport } = require("@colyseus/ws-transport");

class RelayRoom extends Room {
  maxClients = 2;
  onCreate() {
    this.onMessage("mc", (client, message) => this.broadcast("mc", message));
    this.onMessage("ak", (client, message) => this.broadcast("ak", message));
  }
}

const port = Number(process.argv[2] || 2567);
const server = new Server({ transport: new WebSocketTransport() });
server.define("relay", RelayRoom);
server.listen(port, "127.0.0.1").then(() => console.log(`listening ${port}`));
