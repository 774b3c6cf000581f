// The page's connection to one computer through the request server: a web session kept
// alive by a heartbeat, requests sent in small batches (clear with the password proof, or
// encrypted), and one long poll that brings every result back to the call that waits for it.

import {
  base64UrlDecode,
  cipherKey,
  decrypt,
  encryptRequest,
  imageType,
  openEnvelope,
  passwordProof,
} from "./protocol.js";

const HEARTBEAT_MS = 20000;
const POLL_WAIT_S = 20;
const TIMEOUT_MS = { search: 120000, info: 60000 };
const DEFAULT_TIMEOUT_MS = 60000;

export class AuthError extends Error {}
export class SessionLost extends Error {}

async function api(path, body) {
  const response = await fetch(path, {
    method: body === undefined ? "GET" : "POST",
    headers: body === undefined ? {} : { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const value = await response.json().catch(() => ({}));
  if (!response.ok) {
    const error = new Error(value.error || `HTTP ${response.status}`);
    error.status = response.status;
    throw error;
  }
  return value;
}

export function listComputers() {
  return api("/api/computers");
}

export class Connection {
  constructor(computer, password) {
    this.computer = computer;
    this.password = password;
    this.encrypted = false;
    this.session = null;
    this.pending = new Map(); // request id -> waiter
    this.early = new Map(); // results that came before their id was known
    this.outbox = [];
    this.onLost = () => {};
  }

  async open() {
    const id = this.computer.computer_id;
    this.proof = await passwordProof(id, this.password);
    this.key = await cipherKey(id, this.password);
    const { session } = await api("/api/session", { root: this.computer.root, computer_id: id });
    this.session = session;
    this.heartbeat = setInterval(() => this.beat(), HEARTBEAT_MS);
    this.closer = () =>
      navigator.sendBeacon("/api/session/close", JSON.stringify({ session: this.session }));
    window.addEventListener("pagehide", this.closer);
    this.poll();
  }

  close() {
    if (!this.session) return;
    clearInterval(this.heartbeat);
    window.removeEventListener("pagehide", this.closer);
    api("/api/session/close", { session: this.session }).catch(() => {});
    this.session = null;
    for (const waiter of this.pending.values()) waiter.reject(new SessionLost("signed out"));
    this.pending.clear();
  }

  lost(reason) {
    if (!this.session) return;
    this.close();
    this.onLost(reason);
  }

  async beat() {
    try {
      await api("/api/heartbeat", { session: this.session });
    } catch (error) {
      if (error.status === 404) this.lost("The web session ended.");
    }
  }

  async poll() {
    while (this.session) {
      const session = this.session;
      try {
        const url = `/api/results?session=${encodeURIComponent(session)}&wait=${POLL_WAIT_S}`;
        const { results } = await api(url);
        for (const result of results) this.arrived(result);
      } catch (error) {
        if (error.status === 404) return this.lost("The web session ended.");
        await new Promise((resolve) => setTimeout(resolve, 1000));
      }
    }
  }

  // Sends one request; resolves to {result, image} (image: a Blob or null).
  send(request) {
    return new Promise((resolve, reject) => {
      if (!this.session) return reject(new SessionLost("not signed in"));
      const type = request.request_type;
      const waiter = { type, resolve, reject, encrypted: this.encrypted };
      waiter.timer = setTimeout(() => {
        for (const [id, other] of this.pending) if (other === waiter) this.pending.delete(id);
        reject(new Error("The computer did not answer in time."));
      }, TIMEOUT_MS[type] || DEFAULT_TIMEOUT_MS);
      this.outbox.push({ request: { ...request, os_session: this.session }, waiter });
      if (this.outbox.length === 1) setTimeout(() => this.flush(), 0);
    });
  }

  async flush() {
    const batch = this.outbox.splice(0);
    if (!batch.length || !this.session) return;
    try {
      const requests = await Promise.all(
        batch.map(({ request, waiter }) =>
          waiter.encrypted
            ? encryptRequest(this.key, request)
            : { ...request, pword_hash: this.proof },
        ),
      );
      const { ids } = await api("/api/requests", { session: this.session, requests });
      ids.forEach((id, index) => {
        const { waiter } = batch[index];
        this.pending.set(id, waiter);
        if (this.early.has(id)) {
          const result = this.early.get(id);
          this.early.delete(id);
          this.arrived(result);
        }
      });
    } catch (error) {
      for (const { waiter } of batch) {
        clearTimeout(waiter.timer);
        waiter.reject(error);
      }
      if (error.status === 404) this.lost("The web session ended.");
    }
  }

  async arrived(result) {
    const waiter = this.pending.get(result.id);
    if (!waiter) {
      this.early.set(result.id, result);
      return;
    }
    this.pending.delete(result.id);
    clearTimeout(waiter.timer);
    try {
      waiter.resolve(await this.decode(result, waiter.type));
    } catch (error) {
      waiter.reject(error);
    }
  }

  async decode({ kind, data }, type) {
    let result;
    let image = null;
    if (kind === "encrypted") {
      if (data === "failedencryption") throw new Error("The computer could not encrypt its answer.");
      const plain = await decrypt(this.key, base64UrlDecode(data));
      const mime = (type === "thumb" || type === "preview") && imageType(plain);
      if (mime) {
        return { result: {}, image: new Blob([plain], { type: mime }) };
      }
      result = JSON.parse(new TextDecoder().decode(plain));
    } else {
      result = await openEnvelope(data);
    }
    if (result.auth_error) throw new AuthError("The password is not right for this computer.");
    const picture = result.thumb || result.preview;
    if (picture) {
      const bytes = base64UrlDecode(picture);
      image = new Blob([bytes], { type: imageType(bytes) || "application/octet-stream" });
    }
    return { result, image };
  }
}
