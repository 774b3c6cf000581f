"""The reference request server: the other side of the agent's protocol for development and
demonstration. It hands the page's requests to the agent in the replies of its exchanges,
keeps the page's web sessions alive in the storage roots, and carries results back to the
page without reading encrypted ones."""
