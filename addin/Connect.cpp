// placeholder until the connect class lands
