local function chain(d, k)
    if k ~= 0 then
        if k ~= 0 then
            if k ~= 0 then
                if k ~= 0 then
                    if k ~= 0 then
                        if k ~= 0 then
                            if k ~= 0 then
                                if k ~= 0 then
                                    if k ~= 0 then
                                        if k ~= 0 then
                                            if k ~= 0 then
                                                if k ~= 0 then
                                                    if k ~= 0 then
                                                        if k ~= 0 then
                                                            if k ~= 0 then
                                                                if k ~= 0 then
                                                                    if k ~= 0 then
                                                                        if k ~= 0 then
                                                                            if k ~= 0 then
                                                                                if d ~= 0 then
                                                                                    return chain(d - 1, k) + chain(d - 1, k)
                                                                                end
                                                                                return k
                                                                            end
                                                                        end
                                                                    end
                                                                end
                                                            end
                                                        end
                                                    end
                                                end
                                            end
                                        end
                                    end
                                end
                            end
                        end
                    end
                end
            end
        end
    end
end

print(chain(19, 1))
