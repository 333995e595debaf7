// A stand-in for WebKit's "nimbrel" script message handler that records every call and answers
// through a replaceable responder.
export interface Call {
  cmd: string;
  args: object;
}

export type Responder = (call: Call) => Promise<unknown>;

export interface FakeBridge {
  calls: Call[];
  respond: Responder;
}

export function installFakeBridge(respond: Responder = async () => null): FakeBridge {
  const bridge: FakeBridge = { calls: [], respond };
  window.webkit = {
    messageHandlers: {
      nimbrel: {
        postMessage(message) {
          bridge.calls.push(message);
          return bridge.respond(message);
        },
      },
    },
  };
  return bridge;
}
