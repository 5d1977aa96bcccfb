"""A web-socket peer the network tests run as a child process, written on the
`websockets` package (Debian's python3-websockets) so that the engine's
server and client meet an implementation of RFC 6455 that is not ours.
It prints one line per step on standard output and exits when done.

  ws_peer.py client URL SIG1 SIG2 SSIG1 SSIG2 MAGIC CLOSE_TIMEOUT
      connects, checks the greeting, logs in (client signature words),
      checks the answer (server signature words), sends one framed packet
      (MAGIC header), prints the payload of the first framed packet it
      receives, then closes and prints the close code and how long it took.
  ws_peer.py echo CLOSE_TIMEOUT
      serves one connection on 127.0.0.1 (prints its port), echoes every
      message, then prints how the connection was closed.
  ws_peer.py closer CLOSE_TIMEOUT
      serves one connection on 127.0.0.1 (prints its port), sends "bye",
      closes it itself and prints the close code and how long it took.
"""
import asyncio
import struct
import sys
import time

import websockets

GREETING = b"TX:Kelvor-Connect\0"


def say(*words):
    print(*words, flush=True)


async def client(url, sig1, sig2, ssig1, ssig2, magic, close_timeout):
    async with websockets.connect(url, close_timeout=close_timeout) as ws:
        greeting = await ws.recv()
        say("greeting", "ok" if greeting == GREETING else "bad")
        await ws.send(struct.pack("<IIII", sig1, sig2, 16, 0))
        answer = await ws.recv()
        say("answer", "ok" if answer == struct.pack("<III", ssig1, ssig2, 12) else "bad")
        payload = b"python-packet"
        await ws.send(struct.pack("<III", magic, 12, len(payload)) + payload)
        packet = await ws.recv()
        head = struct.unpack("<III", packet[:12])
        say("received", packet[12:12 + head[2]].decode() if head[0] == magic else "bad")
        start = time.monotonic()
        await ws.close()
        say("closed", ws.close_code, "%.3f" % (time.monotonic() - start))


async def serve(mode, close_timeout):
    done = asyncio.get_running_loop().create_future()

    async def handler(ws, *_):
        if mode == "echo":
            try:
                async for message in ws:
                    await ws.send(message)
            except websockets.ConnectionClosed:
                pass
            await ws.wait_closed()
            say("closed", ws.close_code)
        else:
            await ws.send("bye")
            start = time.monotonic()
            await ws.close()
            say("closed", ws.close_code, "%.3f" % (time.monotonic() - start))
        if not done.done():
            done.set_result(None)

    async with websockets.serve(handler, "127.0.0.1", 0, close_timeout=close_timeout) as server:
        say("port", server.sockets[0].getsockname()[1])
        await done


def main():
    mode = sys.argv[1]
    if mode == "client":
        url = sys.argv[2]
        words = [int(w, 0) for w in sys.argv[3:8]]
        asyncio.run(client(url, *words, float(sys.argv[8])))
    else:
        asyncio.run(serve(mode, float(sys.argv[2])))


if __name__ == "__main__":
    main()
